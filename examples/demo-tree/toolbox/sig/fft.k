function y = fft(x)
% fft  Toolbox function.
y = x;
end
