import assert from 'node:assert/strict';
import { test } from 'node:test';
import { shownAddress } from '../src/runner/shown-address.ts';

test('the address every member sees keeps no credential and nothing else changed', () => {
  const cases: [string, string, string][] = [
    [
      'query and fragment of a sign-in answer',
      'https://app.example/cb?access_token=at_91c2&lang=de&password=hunter2#id_token=eyJhbGciOi.eyJzdWIi.c2ln&state=af0ifjsldkj',
      'https://app.example/cb?access_token=***&lang=de&password=***#id_token=***&state=af0ifjsldkj',
    ],
    [
      'a signed storage address: words of a name count, the access key id is no secret',
      'https://s3.example/b/o.zip?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=AKIA%2F20250101&X-Amz-Security-Token=FQoG&X-Amz-Signature=9f8e',
      'https://s3.example/b/o.zip?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=AKIA%2F20250101&X-Amz-Security-Token=***&X-Amz-Signature=***',
    ],
    [
      'a token request: the value naming a grant is not a name',
      'https://idp.example/token?client_id=marn&client_secret=s3cr3t&grant_type=authorization_code&code=4%2F0Ad&redirect_uri=http%3A%2F%2F127.0.0.1',
      'https://idp.example/token?client_id=marn&client_secret=***&grant_type=authorization_code&code=***&redirect_uri=http%3A%2F%2F127.0.0.1',
    ],
    [
      'names in any case, joined or in camel case; a word only inside another word does not count',
      'https://api.example/v1?apiKey=k1&APIKEY=k2&sessionId=s1&TOKEN=t1&Sig=s2&AUTH=a1&keyword=rust&monkey=1&passwords_page=2',
      'https://api.example/v1?apiKey=***&APIKEY=***&sessionId=***&TOKEN=***&Sig=***&AUTH=***&keyword=rust&monkey=1&passwords_page=2',
    ],
    ['a percent-encoded name', 'https://x.example/?access%5Ftoken=abc&x=%E0', 'https://x.example/?access%5Ftoken=***&x=%E0'],
    ['a value holding "=" goes whole', 'https://x.example/dl?sig=YWJj==&n=1', 'https://x.example/dl?sig=***&n=1'],
    ['a page route in the fragment, then parameters', 'https://app.example/#/callback?code=c0de&lang=de', 'https://app.example/#/callback?code=***&lang=de'],
    ['user and password go, as before', 'http://deploy:hunter2@intranet.example/build?x=1&key=k', 'http://intranet.example/build?x=1&key=***'],
    [
      'words in values, empty values, bare names and anchors stay',
      'https://example.org/search?q=token+password&token=&key&page=2#section-key',
      'https://example.org/search?q=token+password&token=&key&page=2#section-key',
    ],
    ['an address the URL parser refuses is masked all the same', 'not an address?token=abc', 'not an address?token=***'],
    ['a blank page', 'about:blank', 'about:blank'],
    ['no address', '', ''],
  ];
  for (const [what, address, shown] of cases) assert.equal(shownAddress(address), shown, what);
});
