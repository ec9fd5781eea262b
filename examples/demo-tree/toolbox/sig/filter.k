function y = filter(b, x)
% filter  Toolbox function.
y = conv(b, x);
end
