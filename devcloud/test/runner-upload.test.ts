import assert from 'node:assert/strict';
import { get, type IncomingMessage, request } from 'node:http';
import { after, before, describe, test } from 'node:test';
import { botOnComputer, call, caller, openEvents, RUNNER_HELLO, signIn, startCloud, until, type Session, type TestCloud } from './helpers.ts';

// The runner's upload spoken by hand: records in the chunks a test chooses, answers read
// line by line, and the page stream seen on its socket.

let cloud: TestCloud;
let owner: Session;
let live: Awaited<ReturnType<typeof openEvents>>;
let chatId: string;
let token: string;
let otherToken: string;

const as = (session: Session) => caller(cloud.url, session);
const runnerCall = (key: string, method: string, path: string, body?: unknown) => call(cloud.url, method, path, { token: key, body });

before(async () => {
  cloud = await startCloud({ pace: { runnerGraceMs: 60_000, runnerPollMs: 200 } });
  owner = await signIn(cloud.url, 'ute@example.org');
  live = await openEvents(cloud.url, owner);
  ({ token, chatId } = await botOnComputer(cloud.url, owner, 'Upload-PC'));
  otherToken = (await as(owner)('POST', '/api/computers', { name: 'Anderer-PC' })).body.token;
  await runnerCall(otherToken, 'POST', '/runner/hello', RUNNER_HELLO);
});
after(async () => {
  live.close();
  await cloud.close();
});

let commands = 0;
/** A job of the bot, claimed by this computer's runner; answers its id. */
async function runningJob(): Promise<string> {
  const command = `echo upload ${++commands}`;
  await as(owner)('POST', `/api/chats/${chatId}/messages`, { text: `$ ${command}` });
  for (;;) {
    const { jobs } = (await runnerCall(token, 'GET', '/runner/jobs')).body;
    const job = jobs.find((j: { command: string }) => j.command === command);
    if (job) return job.id;
  }
}

let uploads = 0;
const newUpload = () => `test-upload-${String(++uploads).padStart(6, '0')}`;

const output = (seq: number, jobId: string, lines: string[]) => `${JSON.stringify({ seq, kind: 'output', jobId, stream: 'out', text: lines.join('\n') })}\n`;

/** Sends `body` as one upload in one write and answers the cloud's answers once it ended. */
function upload(key: string, id: string, body: string): Promise<{ status: number; answers: any[] }> {
  return new Promise((resolve, reject) => {
    const req = request(
      `${cloud.url}/runner/upload?upload=${id}`,
      { method: 'POST', headers: { authorization: `Bearer ${key}`, 'content-type': 'application/x-ndjson' } },
      (res) => {
        let text = '';
        res.setEncoding('utf8');
        res.on('data', (chunk) => (text += chunk));
        res.on('end', () =>
          resolve({
            status: res.statusCode!,
            answers:
              res.statusCode === 200
                ? text
                    .split('\n')
                    .filter(Boolean)
                    .map((line) => JSON.parse(line))
                : [],
          }),
        );
      },
    );
    req.on('error', reject);
    req.end(body);
  });
}

/** A page's event stream, read straight from its socket. */
const openPage = () =>
  new Promise<IncomingMessage>((resolve) =>
    get(`${cloud.url}/api/events`, { headers: { authorization: `Bearer ${owner.token}`, 'x-marn-workspace': owner.workspace } }, resolve),
  );

/** The output lines pages saw of a job. */
const shown = (jobId: string) =>
  live.events.filter((e) => e.type === 'computer.output' && e.jobId === jobId && e.stream === 'out').map((e) => e.data as string);

const waitShown = (jobId: string, data: string) => live.waitFor((e) => e.type === 'computer.output' && e.jobId === jobId && e.data === data);

describe("the runner's upload", () => {
  test('a burst of lines reaches a page in one network write carrying every event', async () => {
    const jobId = await runningJob();
    // The page's stream read straight from its socket: every read is one write of the cloud's.
    const reads: string[] = [];
    const page = await openPage();
    page.setEncoding('utf8');
    page.on('data', (chunk: string) => reads.push(chunk));
    // Some lines with what JSON must escape, to see each arrive as it was.
    const lines = Array.from({ length: 300 }, (_, i) => (i % 50 === 7 ? `"quoted" back\\slash\ttab \u0007 ü ${i + 1}` : `burst line ${i + 1}`));
    const { answers } = await upload(token, newUpload(), output(1, jobId, lines));
    assert.deepEqual(answers.at(-1), { ack: 1 });
    await until(() => reads.join('').includes('"burst line 300"'), 5000, 'the last line reaches the page');
    const carrying = reads.filter((read) => read.includes('computer.output'));
    assert.ok(carrying.length <= 2, `${carrying.length} reads for one burst`);
    assert.equal(carrying.join('').split('"type":"computer.output"').length - 1, 300);
    await waitShown(jobId, 'burst line 300');
    assert.deepEqual(shown(jobId), lines);
    page.destroy();
  });

  test('a page that falls behind holds the upload back until it caught up, and misses nothing', async () => {
    const jobId = await runningJob();
    const page = await openPage();
    page.pause();
    const filler = 'f'.repeat(1000);
    const records = Array.from({ length: 40 }, (_, r) =>
      output(
        r + 1,
        jobId,
        Array.from({ length: 500 }, (_, i) => `${r * 500 + i + 1} ${filler}`),
      ),
    );
    const uploaded = upload(token, newUpload(), records.join(''));
    await until(() => cloud.app.cloud.events.caughtUp(owner.workspace) !== undefined, 20_000, 'the page is behind');
    let text = '';
    page.setEncoding('utf8');
    page.on('data', (chunk: string) => (text = text.slice(-2000) + chunk));
    page.resume();
    assert.deepEqual((await uploaded).answers.at(-1), { ack: 40 });
    await until(() => text.includes(`"20000 ${filler}"`), 20_000, 'the last line reaches the page');
    assert.equal(page.destroyed, false);
    page.destroy();
  });

  test('records sent again after a dropped connection are taken once, in order, and a new upload goes on from its first', async () => {
    const jobId = await runningJob();
    const id = newUpload();
    assert.deepEqual((await upload(token, id, output(1, jobId, ['a']) + output(2, jobId, ['b']))).answers.at(-1), { ack: 2 });
    // The runner did not hear the answer: it starts again with what it holds.
    assert.deepEqual((await upload(token, id, output(1, jobId, ['a']) + output(2, jobId, ['b']) + output(3, jobId, ['c']))).answers.at(-1), { ack: 3 });
    // An upload the cloud does not know, as after it restarted, goes on from its first record.
    assert.deepEqual((await upload(token, newUpload(), output(7, jobId, ['d']) + output(8, jobId, ['e']))).answers.at(-1), { ack: 8 });
    await waitShown(jobId, 'e');
    assert.deepEqual(shown(jobId), ['a', 'b', 'c', 'd', 'e']);
  });

  test('another computer cannot write into this computer’s job, nor anyone without a key', async () => {
    const jobId = await runningJob();
    const { status, answers } = await upload(otherToken, newUpload(), output(1, jobId, ['from elsewhere']));
    assert.equal(status, 200);
    assert.deepEqual(answers.at(-1), { ack: 1, skipped: [`record 1: no job ${jobId} runs on this computer`] });
    for (const key of ['', `mrn_${'x'.repeat(43)}`]) assert.equal((await upload(key, newUpload(), output(1, jobId, ['no key']))).status, 401);
    await upload(token, newUpload(), output(1, jobId, ['own']));
    await waitShown(jobId, 'own');
    assert.deepEqual(shown(jobId), ['own']);
  });

  test('blank lines carry nothing, before the first record and between records', async () => {
    const jobId = await runningJob();
    const { answers } = await upload(token, newUpload(), `\n${output(1, jobId, ['one'])}\n\n${output(2, jobId, ['two'])}`);
    assert.deepEqual(answers.at(-1), { ack: 2 });
    await waitShown(jobId, 'two');
    assert.deepEqual(shown(jobId), ['one', 'two']);
  });

  test('a bad record is refused with its reason, and the records before it go out', async () => {
    // What follows the first record; whatever comes after a bad one is dropped.
    const cases: [string, (jobId: string) => string, RegExp][] = [
      ['not JSON', (jobId) => `{"seq":2,\n${output(2, jobId, ['after'])}`, /^record 2 is not JSON$/],
      [
        'another kind',
        (jobId) => `${JSON.stringify({ seq: 2, kind: 'video', jobId, stream: 'out', text: '' })}\n${output(3, jobId, ['after'])}`,
        /^record 2 is not an output record: \/kind /,
      ],
      [
        'a line too long',
        (jobId) => output(2, jobId, ['short', 'x'.repeat(4001)]),
        /^record 2 is not an output record: \/text line 2 is longer than 4000 characters$/,
      ],
      [
        'too many lines',
        (jobId) =>
          output(
            2,
            jobId,
            Array.from({ length: 2001 }, (_, i) => `${i}`),
          ),
        /^record 2 is not an output record: \/text has more than 2000 lines$/,
      ],
      ['a record left out', (jobId) => output(3, jobId, ['skipped ahead']), /^record 3 came before record 2$/],
      ['no line break at the end', (jobId) => `{"seq":2,"kind":"output","jobId":"${jobId}"`, /^record 2 ends without a line break$/],
      ['longer than a record may be', () => `{"seq":2,"x":"${'y'.repeat(1024 * 1024)}`, /^record 2 is longer than 1048576 bytes$/],
    ];
    for (const [what, bad, reason] of cases) {
      const jobId = await runningJob();
      const { answers } = await upload(token, newUpload(), output(1, jobId, [`before ${what}`]) + bad(jobId));
      const last = answers.at(-1);
      assert.equal(last.ack, 1, what);
      assert.match(last.refused, reason, what);
      await waitShown(jobId, `before ${what}`);
      assert.deepEqual(shown(jobId), [`before ${what}`], what);
    }
  });
});
