function helper()
% helper  The public helper, seen by code outside app/.
disp('lib helper');
end
