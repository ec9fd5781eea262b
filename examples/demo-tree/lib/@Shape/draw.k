function draw(s)
% draw  Method of Shape.
disp(s);
end
