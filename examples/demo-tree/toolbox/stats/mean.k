function m = mean(v)
% mean  Toolbox mean.
m = sum(v) / numel(v);
end
