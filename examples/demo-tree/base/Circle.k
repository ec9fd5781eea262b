% Circle  A class defined in a single file.

classdef Circle
  properties
    r = 1
  end
end
