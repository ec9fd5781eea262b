function check(v)
% check  Private to the stats toolbox.
assert(isnumeric(v));
end
