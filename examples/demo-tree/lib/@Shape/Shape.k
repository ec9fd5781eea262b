classdef Shape
% Shape  A class in a class directory: this file defines the class and its
% constructor; the methods area and draw live beside it in @Shape/.
  properties
    width = 0
    height = 0
  end
  methods
    function s = Shape(w, h)
      s.width = w;
      s.height = h;
    end
  end
end
