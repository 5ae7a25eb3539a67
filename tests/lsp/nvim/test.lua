-- Neovim's own LSP client against `mendwise --lsp`: diagnostics for a Markdown file with known
-- faults, then one quick fix and the fix-all action applied by the client, the buffer compared
-- with the expected text after each. Ends Neovim with status 0 on success, 1 on failure.
local bin = os.getenv('MENDWISE_BIN')
local dir = os.getenv('TEST_DIR')

local function lines_of(path)
  local lines = {}
  for line in io.lines(path) do table.insert(lines, line) end
  return lines
end

local function fail(message)
  io.stderr:write('FAIL: ' .. message .. '\n')
  vim.cmd('cquit 1')
end

local function check_buffer(buf, path, what)
  local got = vim.api.nvim_buf_get_lines(buf, 0, -1, false)
  local want = lines_of(path)
  if not vim.deep_equal(got, want) then
    fail(what .. ':\n' .. table.concat(got, '\n') .. '\n--- expected ---\n' .. table.concat(want, '\n'))
  end
end

local function code_of(d)
  if d.code then return d.code end
  return d.user_data and d.user_data.lsp and d.user_data.lsp.code
end

local function run()
  local buf = vim.api.nvim_get_current_buf()
  local id = vim.lsp.start_client({ name = 'mendwise', cmd = { bin, '--lsp' }, root_dir = vim.fn.getcwd() })
  vim.lsp.buf_attach_client(buf, id)
  local client = vim.lsp.get_client_by_id(id)

  if not vim.wait(10000, function() return #vim.diagnostic.get(buf) == 4 end, 20) then
    fail('expected 4 diagnostics, got ' .. vim.inspect(vim.diagnostic.get(buf)))
  end
  -- Each diagnostic sits on its word: the client turned the server's UTF-16 columns into
  -- byte columns past "é" and an emoji.
  local seen = {}
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    local line = vim.api.nvim_buf_get_lines(buf, d.lnum, d.lnum + 1, false)[1]
    table.insert(seen, string.format('%d %s %s', d.lnum, code_of(d), line:sub(d.col + 1, d.end_col)))
    if d.source ~= 'mendwise' then fail('source ' .. tostring(d.source)) end
  end
  table.sort(seen)
  local want = {
    '2 artifact-utilize utilize',
    '2 grammar-preposition-could-of could of',
    '2 spelling-misspelled teh',
    '4 spelling-misspelled recieve',
  }
  if not vim.deep_equal(seen, want) then fail('diagnostics ' .. vim.inspect(seen)) end

  local function actions(line, col, only)
    local params = {
      textDocument = { uri = vim.uri_from_bufnr(buf) },
      range = { start = { line = line, character = col }, ['end'] = { line = line, character = col } },
      context = { diagnostics = {}, only = only },
    }
    local response = client.request_sync('textDocument/codeAction', params, 5000, buf)
    if not response or response.err then fail('codeAction: ' .. vim.inspect(response)) end
    return response.result
  end

  -- The quick fix for "could of", asked for at its position (UTF-16: "é" is one unit, the
  -- emoji two).
  local found
  for _, action in ipairs(actions(2, 14, { 'quickfix' })) do
    if action.title == "Replace with 'could have'" then found = action end
  end
  if not found then fail('no quick fix for "could of"') end
  vim.lsp.util.apply_workspace_edit(found.edit, client.offset_encoding)
  check_buffer(buf, dir .. '/after_quick_fix.md', 'after the quick fix')

  -- The server sees the change and drops that finding (and the careful run's own rule's
  -- finding on the same words).
  if not vim.wait(10000, function() return #vim.diagnostic.get(buf) == 3 end, 20) then
    fail('expected 3 diagnostics after the quick fix, got ' .. vim.inspect(vim.diagnostic.get(buf)))
  end

  local all = actions(0, 0, { 'source.fixAll' })
  if #all ~= 1 or all[1].kind ~= 'source.fixAll.mendwise' then fail('fix-all: ' .. vim.inspect(all)) end
  vim.lsp.util.apply_workspace_edit(all[1].edit, client.offset_encoding)
  check_buffer(buf, dir .. '/fixed.md', 'after fix-all')

  -- "utilize" is left with its finding: a plain-English revert waits for signs of rewriting.
  local function only_utilize_left()
    local left = vim.diagnostic.get(buf)
    return #left == 1 and code_of(left[1]) == 'artifact-utilize'
  end
  if not vim.wait(10000, only_utilize_left, 20) then
    fail('diagnostics left after fix-all: ' .. vim.inspect(vim.diagnostic.get(buf)))
  end
  client.stop()
  vim.wait(5000, function() return client.is_stopped() end, 20)
  vim.cmd('qall!')
end

local ok, err = pcall(run)
if not ok then fail(tostring(err)) end
