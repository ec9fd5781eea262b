% main  The project's entry script.
%   Uses area (from lib, which shadows base/area.k) and the private
%   helper of this directory.
s = Shape(2, 3);
disp(area(s.width, s.height));
helper();
