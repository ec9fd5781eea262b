function helper()
% helper  Private to code in app/: shadows lib/helper.k there and nowhere else.
disp('app private helper');
end
