function plot(s)
% plot  Method of Signal.
disp(s.data);
end
