%{
  geo.Point  A class of the package geo, defined in a class-definition
  file: its first word outside comments is classdef.
%}
classdef Point
  properties
    x = 0
    y = 0
  end
end
