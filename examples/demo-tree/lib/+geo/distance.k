function d = distance(p, q)
% distance  geo.distance: a function in the package geo.
d = sqrt(sum((p - q) .^ 2));
end
