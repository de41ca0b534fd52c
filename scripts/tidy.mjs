// clang-tidy over the units the build's compiler database lists, several at once:
//   node scripts/tidy.mjs <build folder> <jobs>
// A unit passes again without a run when its preprocessed text, its compile command, the checks and
// clang-tidy itself are what they were at its last clean pass: clang-tidy would say the same. The
// passes are noted in the build folder, so a fresh build checks every unit.
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);
const root = path.resolve(import.meta.dirname, '..');
const [buildDir, jobs = '2'] = process.argv.slice(2);
const database = path.resolve(buildDir, 'compile_commands.json');
// The build compiles our sources in unity files, each of which includes several of them, so the GTK
// and WebKit headers are read once per unit rather than once per file. The build folder's other
// generated sources are not ours.
const isUnity = (file) => /\/Unity\/unity_\w+\.cxx$/.test(file);
const units = JSON.parse(readFileSync(database, 'utf8')).filter(
  (unit) => unit.file.startsWith(`${root}/`) && (isUnity(unit.file) || !unit.file.startsWith(path.resolve(buildDir))),
);
// What clang-tidy finds in our .cpp and .h files counts; a unity file's includes of .cpp files do not.
const lineFilter = JSON.stringify([{ name: '.cpp' }, { name: '.h' }]);
const passes = path.resolve(buildDir, 'tidy-passed');
mkdirSync(passes, { recursive: true });
const tool = [(await run('clang-tidy', ['--version'])).stdout, readFileSync(path.join(root, '.clang-tidy'), 'utf8')];

/** What the unit's result depends on, as one hash: the compiler's view of the unit after its includes. */
async function fingerprint(unit) {
  const preprocess = unit.command.replace(/ -o \S+ /, ' -E -o - ');
  const { stdout } = await run('sh', ['-c', preprocess], { cwd: unit.directory, maxBuffer: 256 * 1024 * 1024 });
  return createHash('sha256').update(tool.join('\0')).update(unit.command).update(stdout).digest('hex');
}

/** Checks one unit; answers whether it passed, having printed what clang-tidy found. */
async function check(unit) {
  const stamp = path.join(passes, await fingerprint(unit));
  if (existsSync(stamp)) return { passed: true, skipped: true };
  const result = await run('clang-tidy', ['-p', path.resolve(buildDir), '--quiet', `--line-filter=${lineFilter}`, unit.file]).catch((failure) => failure);
  const output = `${result.stdout}${result.stderr}`
    .split('\n')
    .filter((line) => line && !/ warnings? generated\.$/.test(line))
    .join('\n');
  if (output) console.log(output);
  const passed = !result.code;
  if (passed) writeFileSync(stamp, '');
  return { passed, skipped: false };
}

const queue = [...units];
const results = [];
await Promise.all(
  Array.from({ length: Number(jobs) }, async () => {
    for (let unit = queue.shift(); unit; unit = queue.shift()) results.push(await check(unit));
  }),
);
const skipped = results.filter((result) => result.skipped).length;
console.log(`clang-tidy: ${units.length} units, ${skipped} unchanged since their last pass`);
process.exit(results.every((result) => result.passed) ? 0 : 1);
