function p = perimeter(w, h)
% perimeter  Perimeter of a rectangle.
p = 2 * (w + h);
end
