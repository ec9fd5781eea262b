function a = area(w, h)
% area  Older version; shadowed by lib/area.k.
a = w .* h;
end
