function a = area(s)
% area  Method of Shape: found by a method search, never by a plain lookup.
a = s.width * s.height;
end
