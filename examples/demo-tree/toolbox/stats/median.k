function m = median(v)
% median  Toolbox median.
v = sort(v);
m = v(ceil(end / 2));
end
