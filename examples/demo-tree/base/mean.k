function m = mean(v)
% mean  A local mean that shadows the toolbox's stats/mean.k.
m = sum(v) / numel(v);
end
