import type { Static, TSchema } from 'typebox';
import { Compile } from 'typebox/compile';
import {
  GetIntegrationPermissions,
  isFailureCode,
  ListIntegrationActions,
  ListIntegrations,
  SetIntegrationPermissions,
  TestIntegration,
} from '../../../contract/index.ts';
import { ApiFailure, forbidden, notFound } from '../http/errors.ts';

type Answer<T extends { answer: TSchema }> = Static<T['answer']>;

/** What the cloud asks of the maker's integrations hub, on behalf of one person. */
export interface Hub {
  list(personId: string): Promise<Answer<typeof ListIntegrations>>;
  actions(personId: string, id: string): Promise<Answer<typeof ListIntegrationActions>>;
  permissions(personId: string, id: string): Promise<Answer<typeof GetIntegrationPermissions>>;
  setPreset(personId: string, id: string, preset: Static<typeof SetIntegrationPermissions.body>['preset']): Promise<Answer<typeof SetIntegrationPermissions>>;
  test(personId: string, id: string): Promise<Answer<typeof TestIntegration>>;
  remove(personId: string, id: string): Promise<void>;
  /** Whether the person's connection may make changes, as the hub last said; undefined before it was asked. */
  writeOf(personId: string): boolean | undefined;
}

export type HubFault = 'hub_unreachable' | 'hub_outdated' | 'hub_unauthorized';

export const HUB_FAILURES: Record<HubFault, ApiFailure> = {
  hub_unreachable: new ApiFailure(502, 'hub_unreachable', 'Ulvarion did not answer.'),
  hub_outdated: new ApiFailure(501, 'hub_outdated', 'This Ulvarion version cannot do that yet.'),
  hub_unauthorized: new ApiFailure(401, 'hub_unauthorized', 'The Ulvarion connection has expired.'),
};

/**
 * A hub reached over HTTP. The cloud authenticates with its own secret and names the
 * person in a header; a person's session token never leaves the cloud.
 */
export interface HubSettings {
  /** Base address, http or https, without trailing slashes. */
  url: string;
  secret: string;
  timeoutMs?: number;
}

const HUB_TIMEOUT_MS = 10_000;

/** The hub settings of `MARN_HUB_URL` and `MARN_HUB_SECRET`, none without a URL; a URL without a secret is an error. */
export function hubFromEnv(env: NodeJS.ProcessEnv = process.env): HubSettings | undefined {
  if (!env.MARN_HUB_URL) return undefined;
  const url = new URL(env.MARN_HUB_URL);
  if (url.protocol !== 'http:' && url.protocol !== 'https:') throw new Error('MARN_HUB_URL must be an http or https address');
  if (url.username || url.password) throw new Error('MARN_HUB_URL must not carry a user name or password; use MARN_HUB_SECRET');
  if (!env.MARN_HUB_SECRET) throw new Error('MARN_HUB_URL needs MARN_HUB_SECRET, the secret the hub knows this cloud by');
  return { url: env.MARN_HUB_URL.replace(/\/+$/, ''), secret: env.MARN_HUB_SECRET };
}

const answers = {
  list: Compile(ListIntegrations.answer),
  actions: Compile(ListIntegrationActions.answer),
  permissions: Compile(GetIntegrationPermissions.answer),
  setPreset: Compile(SetIntegrationPermissions.answer),
  test: Compile(TestIntegration.answer),
};

const CODE = /^[a-z][a-z_]{0,39}$/;

/** The failure of a hub answer that is not a success. */
function failureOf(status: number, body: unknown): ApiFailure {
  const code = typeof body === 'object' && body !== null && 'error' in body && typeof body.error === 'string' ? body.error : '';
  if (status === 401) return HUB_FAILURES.hub_unauthorized;
  if (status === 403) return forbidden('Your Ulvarion connection may only read.');
  if (status === 404 && code === 'not_found') return notFound('integration');
  // A route or method the hub does not know yet.
  if (status === 404 || status === 405 || status === 501) return HUB_FAILURES.hub_outdated;
  // A refusal with a reason of its own (a level not offered, say) passes through by code only;
  // one this cloud does not know stays a refusal.
  if ((status === 400 || status === 409) && CODE.test(code))
    return new ApiFailure(409, isFailureCode(code) ? code : 'hub_refused', 'Ulvarion refused the change.');
  return HUB_FAILURES.hub_unreachable;
}

export function relayHub(settings: HubSettings): Hub {
  async function ask(personId: string, method: string, path: string, body?: unknown): Promise<unknown> {
    let res: Response;
    let text: string;
    try {
      res = await fetch(settings.url + path, {
        method,
        headers: {
          authorization: `Bearer ${settings.secret}`,
          'x-marn-person': personId,
          ...(body === undefined ? {} : { 'content-type': 'application/json' }),
        },
        body: body === undefined ? undefined : JSON.stringify(body),
        redirect: 'error',
        signal: AbortSignal.timeout(settings.timeoutMs ?? HUB_TIMEOUT_MS),
      });
      text = await res.text();
    } catch {
      throw HUB_FAILURES.hub_unreachable;
    }
    let data: unknown = null;
    try {
      data = text ? JSON.parse(text) : null;
    } catch {
      // Not JSON: judged by the status alone.
    }
    if (!res.ok) throw failureOf(res.status, data);
    return data;
  }
  /** An answer in the contract's shape; any other shape comes from a hub of another version. */
  function checked<T>(check: { Check(value: unknown): value is T }, data: unknown): T {
    if (!check.Check(data)) throw HUB_FAILURES.hub_outdated;
    return data;
  }
  const at = (id: string, rest = '') => `/integrations/${encodeURIComponent(id)}${rest}`;
  const writes = new Map<string, boolean>();
  return {
    async list(personId) {
      const answer = checked(answers.list, await ask(personId, 'GET', '/integrations'));
      writes.set(personId, answer.write);
      return answer;
    },
    actions: async (personId, id) => checked(answers.actions, await ask(personId, 'GET', at(id, '/actions'))),
    permissions: async (personId, id) => checked(answers.permissions, await ask(personId, 'GET', at(id, '/permissions'))),
    setPreset: async (personId, id, preset) => checked(answers.setPreset, await ask(personId, 'PUT', at(id, '/permissions'), { preset })),
    test: async (personId, id) => checked(answers.test, await ask(personId, 'POST', at(id, '/test'))),
    remove: async (personId, id) => {
      await ask(personId, 'DELETE', at(id));
    },
    writeOf: (personId) => writes.get(personId),
  };
}
