-- kpath lsp driven by Neovim's built-in client, headless, on a copy of the
-- demo tree: definitions, hover, completion, workspace symbols, and a file
-- created on disk that the next definition finds without any notification.
-- Each step prints one line (PASS or FAIL); the exit status counts failures.
local kpath = os.getenv('KPATH_PROGRAM')
local tree = os.getenv('DEMO_TREE')
local failures = 0

local function say(text)
  io.stdout:write(text .. '\n')
  io.stdout:flush()
end

local function check(name, ok, detail)
  if ok then
    say('PASS ' .. name)
  else
    failures = failures + 1
    say('FAIL ' .. name .. ': ' .. vim.inspect(detail))
  end
end

local function finish()
  say(failures == 0 and 'all passed' or (failures .. ' failed'))
  vim.cmd(failures == 0 and 'qall!' or ('cquit ' .. failures))
end

vim.cmd('edit ' .. vim.fn.fnameescape(tree .. '/app/main.k'))
local buf = vim.api.nvim_get_current_buf()
-- The script's own lines, then some of ours (0-based lines 6 to 9).
vim.api.nvim_buf_set_lines(buf, -1, -1, false, {
  'd = geo.distance(s, s);',
  'p = geo.Point(0, 0);',
  'v = volume(1);',
  'm = me',
})

local client_id = vim.lsp.start_client({
  name = 'kpath',
  cmd = { kpath, 'lsp' },
  root_dir = tree,
  init_options = { path = { tree .. '/lib', tree .. '/base' }, cwd = tree .. '/app' },
})
check('the client starts', client_id ~= nil, client_id)
if client_id == nil then return finish() end
vim.lsp.buf_attach_client(buf, client_id)
local ready = vim.wait(10000, function()
  local client = vim.lsp.get_client_by_id(client_id)
  return client ~= nil and client.initialized
end, 20)
check('the server is initialized', ready, nil)

local uri = vim.uri_from_bufnr(buf)
local function ask(method, params)
  local replies, err = vim.lsp.buf_request_sync(buf, method, params, 10000)
  if replies == nil or replies[client_id] == nil then return nil, err end
  return replies[client_id].result, replies[client_id].err
end
local function at(line, character)
  return { textDocument = { uri = uri }, position = { line = line, character = character } }
end
local function defined(line, character)
  local result, err = ask('textDocument/definition', at(line, character))
  if type(result) ~= 'table' or result[1] == nil then return nil, err end
  return vim.uri_to_fname(result[1].uri)
end

local definitions = {
  { 'definition of a class constructor', 3, 5, '/lib/@Shape/Shape.k' },
  { 'definition of a path function that shadows another', 4, 6, '/lib/area.k' },
  { 'definition of a private function of the directory', 5, 2, '/app/private/helper.k' },
  { 'definition of a package function', 6, 10, '/lib/+geo/distance.k' },
  { 'definition of a package class', 7, 9, '/lib/+geo/Point.k' },
}
for _, d in ipairs(definitions) do
  local file, err = defined(d[2], d[3])
  check(d[1], file == tree .. d[4], { got = file, err = err })
  say('  ' .. vim.api.nvim_buf_get_lines(buf, d[2], d[2] + 1, false)[1] .. '  ->  ' .. tostring(file))
end

local hover = ask('textDocument/hover', at(4, 6))
local text = hover and hover.contents and hover.contents.value or ''
check('hover names the shadowed file', text:find(tree .. '/base/area.k', 1, true) ~= nil, text)
say('  hover: ' .. text:gsub('\n', '\n         '))

local completion = ask('textDocument/completion', at(9, 6))
local items = completion and (completion.items or completion) or {}
local labels = {}
for _, item in ipairs(items) do table.insert(labels, item.label .. ' ' .. (item.detail or '')) end
check('completion of a prefix', #labels == 1 and labels[1] == 'mean ' .. tree .. '/base/mean.k', labels)
say('  completion of "me": ' .. table.concat(labels, ', '))

local symbols = ask('workspace/symbol', { query = 'area' }) or {}
local found = {}
for _, s in ipairs(symbols) do table.insert(found, s.name .. ' ' .. vim.uri_to_fname(s.location.uri)) end
check('workspace symbols', found[1] == 'area ' .. tree .. '/lib/area.k', found)
say('  symbols for "area": ' .. table.concat(found, ', '))

local before = defined(8, 5)
check('volume is not defined yet', before == nil, before)
local f = assert(io.open(tree .. '/base/volume.k', 'w'))
f:write('function v = volume(x)\nv = x ^ 3;\nend\n')
f:close()
local after = defined(8, 5)
check('a file created on disk is found by the next definition', after == tree .. '/base/volume.k', after)
say('  after creating base/volume.k: volume  ->  ' .. tostring(after))

vim.lsp.stop_client(client_id)
vim.wait(5000, function() return vim.lsp.get_client_by_id(client_id) == nil end, 20)
finish()
