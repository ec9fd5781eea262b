classdef Signal
% Signal  A toolbox class; its method plot lives beside it in @Signal/.
  properties
    data = []
  end
end
