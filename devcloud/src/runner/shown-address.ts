// The address of a computer's browser page as the workspace's members see it, its credentials masked.

/** What stands in for a credential's value. */
const MASK = '***';

/**
 * A parameter names a credential when its name, or one of the words in it (split at anything
 * but letters and digits, and where a small letter meets a capital), is one of these without
 * regard to case: `X-Amz-Signature`, `client_secret`, `apiKey`, `sessionId` do, `keyword` does
 * not. A harmless parameter named so (`country_code`) loses its value too: it is only shown.
 */
const CREDENTIAL_NAMES = new Set([
  'token',
  'accesstoken',
  'idtoken',
  'refreshtoken',
  'code',
  'password',
  'passwd',
  'secret',
  'key',
  'apikey',
  'sig',
  'signature',
  'auth',
  'session',
]);

/**
 * The address of a browser's page as every member of the workspace sees it: a user name and
 * password, and the values of query and fragment parameters that carry credentials, stay with
 * the browser that uses them. The rest is kept as it came.
 */
export function shownAddress(address: string): string {
  const [beforeFragment, fragment] = splitOnce(withoutUserInfo(address), '#');
  const [base, query] = splitOnce(beforeFragment, '?');
  let shown = base;
  if (query !== undefined) shown += `?${maskedParameters(query)}`;
  if (fragment !== undefined) shown += `#${maskedFragment(fragment)}`;
  return shown;
}

function withoutUserInfo(address: string): string {
  if (!URL.canParse(address)) return address;
  const url = new URL(address);
  if (!url.username && !url.password) return address;
  url.username = '';
  url.password = '';
  return url.href;
}

/** A fragment is a parameter list (`#id_token=…&state=…`), or a page's route with one after `?`. */
function maskedFragment(fragment: string): string {
  const [route, parameters] = splitOnce(fragment, '?');
  return parameters === undefined ? maskedParameters(route) : `${route}?${maskedParameters(parameters)}`;
}

function maskedParameters(list: string): string {
  return list
    .split('&')
    .map((parameter) => {
      const equals = parameter.indexOf('=');
      if (equals <= 0 || equals === parameter.length - 1 || !namesCredential(parameter.slice(0, equals))) return parameter;
      return `${parameter.slice(0, equals + 1)}${MASK}`;
    })
    .join('&');
}

function namesCredential(name: string): boolean {
  const words = decoded(name).split(/[^\p{L}\p{N}]+|(?<=[\p{Ll}\p{N}])(?=\p{Lu})/u);
  return words.some((word) => CREDENTIAL_NAMES.has(word.toLowerCase()));
}

/** A percent-encoded name as the page reads it; a broken encoding is taken as it stands. */
function decoded(name: string): string {
  try {
    return decodeURIComponent(name);
  } catch {
    return name;
  }
}

function splitOnce(text: string, separator: string): [string, string | undefined] {
  const at = text.indexOf(separator);
  return at < 0 ? [text, undefined] : [text.slice(0, at), text.slice(at + 1)];
}
