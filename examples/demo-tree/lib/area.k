function a = area(w, h)
% area  Area of a rectangle. Shadows base/area.k, which comes later on the path.
a = w * h;
end
