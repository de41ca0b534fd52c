// @ts-check
// Asks for the runner key on the terminal without showing it: a key typed or pasted here stays out
// of the shell's history and the process list, where a command line that carries it would leave it.

/**
 * The key as typed, once Enter is pressed; Ctrl+C or Ctrl+D gives up with an empty key.
 * @param {NodeJS.ReadStream} input a terminal
 * @param {NodeJS.WritableStream} output
 * @returns {Promise<string>}
 */
export function askForKey(input, output) {
  output.write('Runner key (not shown): ');
  input.setRawMode(true);
  input.setEncoding('utf8');
  return new Promise((resolve) => {
    let typed = '';
    /** @param {string} answer */
    const done = (answer) => {
      input.off('data', take);
      input.setRawMode(false);
      input.pause();
      output.write('\n');
      resolve(answer.trim());
    };
    /** @param {string} chunk */
    const take = (chunk) => {
      for (const char of chunk) {
        if (char === '\r' || char === '\n') return done(typed);
        if (char === '\u0003' || char === '\u0004') return done('');
        typed = char === '\u007f' ? typed.slice(0, -1) : typed + char;
      }
    };
    input.on('data', take);
    input.resume();
  });
}
