import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError, apiRequest, jsonOptions, onSessionExpired } from './api';
import { cloudUrl } from './config';
import { deleteChat, getOlderMessages, postMessage, postTranscribe, getIntegrationActions } from './endpoints';

const fetchMock = vi.fn<typeof fetch>();

function answer(status: number, body = '') {
  fetchMock.mockResolvedValueOnce(new Response(status === 204 ? null : body, { status }));
}

function sent(call = 0) {
  const [url, init] = fetchMock.mock.calls[call];
  return { url: String(url), method: init?.method, headers: init?.headers as Record<string, string>, body: init?.body };
}

async function failure(promise: Promise<unknown>): Promise<ApiError> {
  const error = await promise.then(
    () => undefined,
    (e: unknown) => e,
  );
  expect(error).toBeInstanceOf(ApiError);
  return error as ApiError;
}

beforeEach(() => {
  localStorage.clear();
  fetchMock.mockReset();
  vi.stubGlobal('fetch', fetchMock);
});
afterEach(() => {
  onSessionExpired(() => {});
  vi.unstubAllGlobals();
});

describe('apiRequest headers', () => {
  it.each([
    ['nothing stored, no body', null, null, undefined, {}],
    ['session and workspace', 'tok', 'w1', undefined, { authorization: 'Bearer tok', 'x-marn-workspace': 'w1' }],
    ['a JSON body', null, 'w1', '{}', { 'content-type': 'application/json', 'x-marn-workspace': 'w1' }],
  ])('%s', async (_name, token, workspace, body, headers) => {
    if (token) localStorage.setItem('marn.session', token);
    if (workspace) localStorage.setItem('marn.workspace', workspace);
    answer(200, '{"ok":true}');
    expect(await apiRequest('/api/x', { method: 'POST', body })).toEqual({ ok: true });
    expect(sent().headers).toEqual(headers);
    expect(sent().url).toBe(`${cloudUrl}/api/x`);
  });

  it('reads the stored values anew for every request', async () => {
    answer(200);
    answer(200);
    localStorage.setItem('marn.session', 'first');
    await apiRequest('/a');
    localStorage.setItem('marn.session', 'second');
    await apiRequest('/b');
    expect([sent(0).headers.authorization, sent(1).headers.authorization]).toEqual(['Bearer first', 'Bearer second']);
  });

  it('lets the caller replace the JSON content type', async () => {
    answer(200);
    await postTranscribe('en', new Blob(['x'], { type: 'audio/ogg;codecs=opus' }));
    expect(sent().headers['content-type']).toBe('audio/ogg');
    expect(sent().url).toBe(`${cloudUrl}/api/transcribe?lang=en`);
  });

  it('sends a DELETE without a body and without a content type', async () => {
    answer(204);
    expect(await deleteChat('c1')).toBeNull();
    expect(sent()).toMatchObject({ method: 'DELETE', body: undefined, headers: {} });
  });

  it('builds options with a body only when a value is given', () => {
    expect(jsonOptions('DELETE')).toEqual({ method: 'DELETE' });
    expect(jsonOptions('POST', { a: 1 })).toEqual({ method: 'POST', body: '{"a":1}' });
  });
});

describe('escaping', () => {
  it('keeps an id with / and ? in one path segment, and escapes the before value', async () => {
    answer(200);
    answer(200);
    await postMessage('a/b?c', 'hi');
    await getOlderMessages('c 1', '2024-01-01T10:00:00+01:00');
    expect(sent(0).url).toBe(`${cloudUrl}/api/chats/a%2Fb%3Fc/messages`);
    expect(sent(1).url).toBe(`${cloudUrl}/api/chats/c%201/messages?before=2024-01-01T10%3A00%3A00%2B01%3A00`);
  });

  it('places integration keys unchanged', async () => {
    answer(200);
    await getIntegrationActions('github/issues');
    expect(sent().url).toBe(`${cloudUrl}/api/integrations/github/issues/actions`);
  });
});

describe('answers and failures', () => {
  it.each([
    ['204', 204, '', null],
    ['empty 200', 200, '', null],
    ['non-JSON 200', 200, '<html>', null],
  ])('%s yields null', async (_name, status, body, expected) => {
    answer(status, body);
    expect(await apiRequest('/x')).toBe(expected);
  });

  it.each([
    [
      'a full error body',
      409,
      '{"error":"name_taken","message":"Der Name ist vergeben.","reason":"dup"}',
      ['name_taken', 409, 'Der Name ist vergeben.', 'dup'],
    ],
    ['no error field', 500, '{"message":"boom"}', ['failed', 500, 'boom', undefined]],
    ['a non-JSON body', 502, 'Bad Gateway', ['failed', 502, 'failed', undefined]],
    ['a reason that is not text', 400, '{"error":"invalid_name","reason":{"x":1}}', ['invalid_name', 400, 'invalid_name', undefined]],
    ['a code the page does not know', 409, '{"error":"quota_gone","message":"Gone."}', ['failed', 409, 'Gone.', undefined]],
  ])('%s', async (_name, status, body, [code, st, message, reason]) => {
    answer(status, body);
    const error = await failure(apiRequest('/x'));
    expect([error.code, error.status, error.message, error.reason]).toEqual([code, st, message, reason]);
  });

  it('turns a network failure into unreachable without calling the hook', async () => {
    const hook = vi.fn();
    onSessionExpired(hook);
    localStorage.setItem('marn.session', 'tok');
    fetchMock.mockRejectedValueOnce(new TypeError('Failed to fetch'));
    const error = await failure(apiRequest('/x'));
    expect([error.code, error.status]).toEqual(['unreachable', 0]);
    expect(hook).not.toHaveBeenCalled();
    expect(localStorage.getItem('marn.session')).toBe('tok');
  });

  it('a 401 with a token removes the session and calls the hook once; the next 401 sends no token and calls nothing', async () => {
    const hook = vi.fn(() => expect(localStorage.getItem('marn.session')).toBeNull());
    onSessionExpired(hook);
    localStorage.setItem('marn.session', 'tok');
    answer(401, '{"error":"unauthorized"}');
    answer(401);
    expect((await failure(apiRequest('/x'))).code).toBe('unauthorized');
    expect(hook).toHaveBeenCalledTimes(1);
    const second = await failure(apiRequest('/y'));
    expect([second.code, second.status]).toEqual(['failed', 401]);
    expect(sent(1).headers.authorization).toBeUndefined();
    expect(hook).toHaveBeenCalledTimes(1);
  });

  it('a 401 for a session replaced while the request was out keeps the new session and signs nobody out', async () => {
    const hook = vi.fn();
    onSessionExpired(hook);
    localStorage.setItem('marn.session', 'old');
    fetchMock.mockImplementationOnce(async () => {
      localStorage.setItem('marn.session', 'new');
      return new Response('{"error":"unauthorized"}', { status: 401 });
    });
    expect((await failure(apiRequest('/x'))).code).toBe('unauthorized');
    expect(hook).not.toHaveBeenCalled();
    expect(localStorage.getItem('marn.session')).toBe('new');
  });

  it('treats unreadable storage as nothing stored', async () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    answer(200);
    await apiRequest('/x');
    expect(sent().headers).toEqual({});
    vi.restoreAllMocks();
  });
});
