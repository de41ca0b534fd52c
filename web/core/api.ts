// The one request function for the cloud: identity headers, JSON decoding and ApiError.
import { type FailureCode, isFailureCode } from '@marn/contract/limits';
import { cloudUrl } from './config';
import { local, SESSION_KEY, WORKSPACE_KEY } from './storage';

/** The page's own codes: no answer it could use, a sign-in stopped or refused in the browser. */
export type PageFailureCode = 'failed' | 'cancelled' | 'denied';
export type ErrorCode = FailureCode | PageFailureCode;

/** The one error of every cloud call. `message` falls back to the code. */
export class ApiError extends Error {
  readonly code: ErrorCode;
  readonly status: number;
  readonly reason?: string;

  constructor(code: ErrorCode, status: number, message?: string, reason?: string) {
    super(message || code);
    this.name = 'ApiError';
    this.code = code;
    this.status = status;
    if (reason !== undefined) this.reason = reason;
  }
}

export interface RequestOptions {
  method?: string;
  body?: BodyInit;
  headers?: Record<string, string>;
  signal?: AbortSignal;
}

let sessionExpiredHook: () => void = () => {};

/** Installs the callback that runs when the cloud has refused the stored session. */
export function onSessionExpired(hook: () => void): void {
  sessionExpiredHook = hook;
}

/**
 * Forgets the refused session and tells the store. A token stored since the request left (a new
 * sign-in, here or in another tab) is not the refused one and stays; answers whether it expired.
 */
export function expireSession(refused: string | null): boolean {
  if (local.get(SESSION_KEY) !== refused) return false;
  local.remove(SESSION_KEY);
  sessionExpiredHook();
  return true;
}

interface Identity {
  token: string | null;
  workspace: string | null;
}

/** Token and workspace as stored right now; read per request, never cached. */
export function readIdentity(): Identity {
  return { token: local.get(SESSION_KEY), workspace: local.get(WORKSPACE_KEY) };
}

/** Headers of the two reads that bypass `apiRequest`: the event stream and the browser frame. */
export function identityHeaders({ token, workspace }: Identity = readIdentity()): Record<string, string> {
  const headers: Record<string, string> = { authorization: `Bearer ${token ?? ''}` };
  if (workspace) headers['x-marn-workspace'] = workspace;
  return headers;
}

/** Options for a JSON call: a body (and so a content type) only when a value is given. */
export function jsonOptions(method: string, value?: unknown): RequestOptions {
  return value === undefined ? { method } : { method, body: JSON.stringify(value) };
}

/** An answer without the value the caller needs counts as a failure. */
export function required<T>(value: T | null | undefined): T {
  if (value === undefined || value === null) throw new ApiError('failed', 200);
  return value;
}

/** Escapes an id or key so it stays one path segment. */
export const seg = encodeURIComponent;

function decode(text: string): unknown {
  try {
    return text ? JSON.parse(text) : null;
  } catch {
    return null;
  }
}

function field(body: unknown, name: string): unknown {
  return typeof body === 'object' && body !== null ? (body as Record<string, unknown>)[name] : undefined;
}

export async function apiRequest<T = unknown>(path: string, options: RequestOptions = {}): Promise<T | null> {
  const { token, workspace } = readIdentity();
  const headers: Record<string, string> = {};
  if (options.body !== undefined) headers['content-type'] = 'application/json';
  if (token) headers.authorization = `Bearer ${token}`;
  if (workspace) headers['x-marn-workspace'] = workspace;
  Object.assign(headers, options.headers);

  let response: Response;
  let text: string;
  try {
    response = await fetch(cloudUrl + path, { method: options.method ?? 'GET', body: options.body, headers, signal: options.signal });
    text = await response.text();
  } catch {
    throw new ApiError('unreachable', 0);
  }
  const body = decode(text);

  if (response.status === 401 && token) expireSession(token);
  if (response.status < 200 || response.status > 299) {
    const code = field(body, 'error');
    const message = field(body, 'message');
    const reason = field(body, 'reason');
    throw new ApiError(
      isFailureCode(code) ? code : 'failed',
      response.status,
      typeof message === 'string' ? message : undefined,
      typeof reason === 'string' ? reason : undefined,
    );
  }
  return body as T | null;
}
