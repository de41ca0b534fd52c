/**
 * The demo bots: deterministic stand-ins for the real ones, so that every kind
 * of message shows up the way it does on screen. The rules, checked in order
 * against the person's message:
 *
 * 1. A line that starts with `$ ` is a shell command. The bot runs it on its
 *    computer (after an approval when the bot asks before commands, and after
 *    one by its owner for each vault entry it names that asks before every use).
 * 2. Asking to browse or open a web address ("browse", "open", "öffne",
 *    "surf") opens it in the browser of the bot's computer.
 * 3. Asking for a call ("call", "phone", "ruf", "anruf", "telefon") gives an
 *    approval; once approved the bot places a short demo call to whom the
 *    message names (the assign-a-call message, or "call X at N and …", "ruf X
 *    unter N an und …"). A bot without a number of its own says it needs one first.
 * 4. Asking to delete or publish ("delete", "publish", "deploy", "lösch",
 *    "veröffentlich") gives an approval that waits for the person's decision.
 * 5. "Merk dir …" or "remember …" keeps a memory (private in a direct chat, for
 *    the team in a group; after an approval when the bot asks before keeping one:
 *    in a direct chat only its person decides, in a group anyone in it); "melde dich" or "get back to me" sets a follow-up for
 *    tomorrow; "wer bist du" or "who are you" answers with the bot's name, job
 *    and instructions as they are set now.
 * 6. Asking for a plan or research ("plan", "steps", "research", "schritt",
 *    "recherch") gives a step list that works itself through.
 * 7. Anything else gets a short text reply.
 *
 * Every reply is written piece by piece: an empty text message, `message.delta`
 * events with the pieces, then `message.done` with the whole text. In a group,
 * the bots mentioned with @name answer; with a single bot, it answers
 * everything.
 *
 * A call to a bot's number, when the bot answers calls, is taken by the bot,
 * which afterwards writes to the number's owner in their chat with it.
 */
import { MEMORIES_MAX, MEMORY_TEXT_MAX } from '../../../contract/index.ts';
import type { Cloud } from '../cloud.ts';
import { randomId } from '../crypto.ts';
import { insertApproval } from '../data/approvals.ts';
import { getBot, setBotStatus, type Bot, type BotStatus } from '../data/bots.ts';
import { saveCall, type Call } from '../data/calls.ts';
import { chatById, visibleChat, type Chat } from '../data/chats.ts';
import { getComputer } from '../data/computers.ts';
import { insertFollowup } from '../data/followups.ts';
import type { Job } from '../data/jobs.ts';
import { countMemories, insertMemory } from '../data/memories.ts';
import { getMessage, saveMessage, type Message } from '../data/messages.ts';
import { peopleOfWorkspace } from '../data/people.ts';
import { pair, type TextPair } from '../data/text.ts';
import { entriesToAsk, type AskingEntry } from '../data/vault.ts';
import { publishToChat, postMessage, updateMessage } from '../domain/conversation.ts';
import { creditCovers, payFromCredit } from '../domain/credit.ts';
import { chargeReply, withinLimit } from '../domain/spend.ts';
import type { BrowserHub } from '../runner/browser.ts';
import type { JobResult, RunnerHub } from '../runner/hub.ts';
import { Cancelled } from '../tasks.ts';

/** How long a person has to decide an approval. */
export const APPROVAL_TTL_MS = 30 * 60_000;

/** What a bot does once its approval is approved. */
export type Task =
  | { kind: 'write'; what: string }
  | ({ kind: 'call' } & Partial<CallRequest>)
  | { kind: 'command'; command: string }
  | { kind: 'memory'; note: string }
  /** A command waiting for the owner of a vault entry that asks before every use; `granted` are the entries allowed before. */
  | { kind: 'vault'; command: string; entryId: string; entryName: string; granted: string[] };

/** Whom a person asked a bot to call, at which number, and what for; a free request may leave the number or the task out. */
export interface CallRequest {
  whom: string;
  number?: string;
  task?: string;
}

/** The message of the assign-a-call dialog, in either language. */
const DIALOG_REQUESTS = [/^Bitte ruf (.+) unter (\+?\d{6,15}) an\. Auftrag: ([\s\S]+)$/, /^Please call (.+) at (\+?\d{6,15})\. Task: ([\s\S]+)$/];

/**
 * A request in a person's own words: English "call X (at N) (and|to …)", German
 * "ruf X (unter N) an (und …)"; the shortest party that lets the rest fit is taken.
 */
const NUMBER = String.raw`\+?[\d(][\d\s()\/-]*\d`;
const FREE_REQUESTS = [
  new RegExp(
    String.raw`\b(?:call|phone|ring)\s+(?:up\s+)?(?<whom>.+?)(?:\s+(?:at|on|under)\s+(?<number>${NUMBER}))?(?:\s+(?:and|to)\s+(?<task>.+?))?\s*[.!?]?$`,
    'is',
  ),
  new RegExp(
    String.raw`\bruf\s+(?:(?:bitte|doch|mal)\s+)*(?<whom>.+?)(?:\s+unter\s+(?<number>${NUMBER}))?\s+an\b(?:\s*,?\s*(?:und\s+)?(?<task>.+?))?\s*[.!?]?$`,
    'is',
  ),
];

/** A number as the dialog sends it: without spaces, brackets, slashes and hyphens; none when it is no phone number. */
function cleanNumber(written: string | undefined): string | undefined {
  const number = written?.replace(/[\s()/-]/g, '');
  return number && /^\+?\d{6,15}$/.test(number) ? number : undefined;
}

const capitalised = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

/** The call a message asks for: the dialog's message, or a request in either language; none when it names nobody. */
export function callRequestOf(text: string): CallRequest | undefined {
  const said = text.trim();
  for (const pattern of DIALOG_REQUESTS) {
    const match = pattern.exec(said);
    if (match) return { whom: match[1].trim(), number: match[2], task: match[3].trim() };
  }
  for (const pattern of FREE_REQUESTS) {
    const found = pattern.exec(said)?.groups;
    // "make a call for me", "call me back": a call, but nobody named.
    if (!found || /^(?:for|me|us|back)\b/i.test(found.whom)) continue;
    const asNumber = cleanNumber(found.whom);
    const whom = asNumber ?? capitalised(found.whom.trim().replace(/^(?:the|die|der|den|das)\s+/i, ''));
    return { whom, number: asNumber ?? cleanNumber(found.number), ...(found.task ? { task: capitalised(found.task.trim()) } : {}) };
  }
  return undefined;
}

/** How long a demo call rings, and how long a word of it takes to say, in paces of a reply's pieces. */
const RING_PACES = 20;
const WORD_PACES = 3;

/** Whom a bot calls when a request names nobody. */
const DEMO_PARTY = 'Praxis Dr. Berg';

/**
 * How a demo call ends, by the number's last digit, so that every outcome can be shown:
 * 0 nobody answers, 9 the call does not go through, anything else a conversation.
 */
function outcomeOf(number: string): 'missed' | 'failed' | 'done' {
  if (number.endsWith('0')) return 'missed';
  if (number.endsWith('9')) return 'failed';
  return 'done';
}

/** One thing a message can ask of a bot: what `find` takes from the text (nothing: not this) is what `act` works with. */
interface Intent {
  find(text: string): string | undefined;
  act(chat: Chat, bot: Bot, found: string): Promise<void> | void;
}

/** An intent's `find` that takes the whole text when the pattern is in it, in any case. */
const asking = (pattern: RegExp) => (text: string) => (pattern.test(text.toLowerCase()) ? text : undefined);

const MENTION = /@([\p{L}\p{N}_]+)/gu;

/** The bots of a chat that answer this text. */
export function botsToAnswer(chat: Chat, bots: Bot[], text: string): Bot[] {
  const members = chat.botIds.map((id) => bots.find((bot) => bot.id === id)).filter((bot) => bot !== undefined);
  if (chat.kind === 'bot' || members.length === 1) return members;
  const mentioned = new Set([...text.matchAll(MENTION)].map((match) => match[1].toLowerCase()));
  return members.filter((bot) => mentioned.has(bot.name.toLowerCase()));
}

export class DemoBots {
  constructor(
    private cloud: Cloud,
    private runners: RunnerHub,
    private browsers: BrowserHub,
  ) {}

  /** Starts the bot's answer in the background. */
  answer(chat: Chat, bot: Bot, text: string): void {
    this.cloud.tasks.run(() => this.respond(chat, bot, text));
  }

  /**
   * What a message can ask of a bot, in the order the rules above check them: the first
   * intent that finds something in the text handles it; anything else gets `reply`.
   */
  private readonly intents: Intent[] = [
    { find: (text) => /^\$ (.+)$/m.exec(text)?.[1].trim(), act: (chat, bot, command) => this.command(chat, bot, command) },
    {
      find: (text) => (/\b(browse|open|öffne|surf)/.test(text.toLowerCase()) ? /https?:\/\/[^\s<>"]+/i.exec(text)?.[0] : undefined),
      act: (chat, bot, address) => this.browse(chat, bot, address),
    },
    { find: asking(/\b(call|phone|ruf)\b|anruf|telefon/), act: (chat, bot, text) => this.askToCall(chat, bot, text) },
    { find: asking(/\b(delete|publish|deploy)|lösch|veröffentlich/), act: (chat, bot, text) => this.askToChange(chat, bot, text) },
    { find: (text) => /(?:merk dir|remember)\s*:?\s*(.+)/i.exec(text)?.[1].trim(), act: (chat, bot, note) => this.remember(chat, bot, note) },
    { find: asking(/melde dich|get back to me/), act: (chat, bot, text) => this.promiseFollowup(chat, bot, text) },
    { find: asking(/wer bist du|who are you/), act: (chat, bot) => this.introduce(chat, bot) },
  ];

  /** The bot's answer, for callers that wait for it to end (a routine's run). */
  async respond(chat: Chat, bot: Bot, text: string): Promise<void> {
    if (!this.mayAnswer(chat, bot)) return;
    for (const intent of this.intents) {
      const found = intent.find(text);
      if (found) return intent.act(chat, bot, found);
    }
    await this.reply(chat, bot, text);
  }

  /**
   * Bots stay silent once the month's spend has reached the workspace's limit, and a bot
   * whose model is paid from a used-up credit that could not be topped up does too.
   */
  private mayAnswer(chat: Chat, bot: Bot): boolean {
    return withinLimit(this.cloud, chat.workspaceId) && creditCovers(this.cloud, chat.workspaceId, bot.model.name);
  }

  /** Charges what the bot wrote to the month's spend, and to the credit when its model is paid from there. */
  private charge(chat: Chat, bot: Bot, outputChars: number): void {
    chargeReply(this.cloud, chat.workspaceId, { id: bot.id, model: bot.model.name }, outputChars);
    payFromCredit(this.cloud, chat.workspaceId, bot.model.name, outputChars);
  }

  /** Runs a shell command, after an approval when the bot asks before commands. */
  private async command(chat: Chat, bot: Bot, command: string): Promise<void> {
    if (!bot.askCommands) return this.runCommand(chat, bot, command, []);
    this.askApproval(
      chat,
      bot,
      'command',
      { kind: 'command', command },
      {
        title: pair('Befehl ausführen', 'Run a command'),
        body: pair(`${bot.name} möchte diesen Befehl ausführen.`, `${bot.name} wants to run this command.`),
        preview: command,
        approveLabel: pair('Ausführen', 'Run'),
        destructive: false,
      },
    );
  }

  /** Asks to place the call the text asks for; a bot without a number says it needs one first. */
  private async askToCall(chat: Chat, bot: Bot, text: string): Promise<void> {
    if (!bot.phone) {
      await this.write(
        chat,
        bot,
        sayFor(bot)(
          'Ich habe noch keine Telefonnummer. Gib mir in meinem Profil unter Telefon eine deiner Ulvarion-Nummern, dann rufe ich an, immer erst nach deiner Freigabe.',
          'I have no phone number yet. Give me one of your Ulvarion numbers in my profile under Phone; then I will call, always after your approval.',
        ),
      );
      return;
    }
    const request = callRequestOf(text);
    const whom = request?.whom ?? DEMO_PARTY;
    const to = pair(request?.number ? `${whom} unter ${request.number}` : whom, request?.number ? `${whom} at ${request.number}` : whom);
    this.askApproval(
      chat,
      bot,
      'call',
      { kind: 'call', ...request },
      {
        title: pair(`Anruf bei ${whom}`, `Call ${whom}`),
        body: request?.task
          ? pair(`Ich rufe ${to.de} an: ${excerpt(request.task)}`, `I will call ${to.en}: ${excerpt(request.task)}`)
          : pair(`Ich rufe ${to.de} an und frage nach einem Termin nächste Woche.`, `I will call ${to.en} and ask for an appointment next week.`),
        approveLabel: pair('Anrufen', 'Call'),
        destructive: false,
        // The call runs through the number owner's account.
        decider: bot.phone.ownerId,
      },
    );
  }

  /** A change that cannot be taken back waits for the person's decision. */
  private askToChange(chat: Chat, bot: Bot, text: string): void {
    this.askApproval(
      chat,
      bot,
      'write',
      { kind: 'write', what: excerpt(text) },
      {
        title: pair('Änderung freigeben', 'Approve a change'),
        body: pair(`${bot.name} möchte das jetzt erledigen: ${excerpt(text)}`, `${bot.name} wants to do this now: ${excerpt(text)}`),
        preview: excerpt(text),
        approveLabel: pair('Freigeben', 'Approve'),
        destructive: true,
      },
    );
  }

  private remember(chat: Chat, bot: Bot, note: string): void {
    if (bot.askMemory) this.askToKeep(chat, bot, note.slice(0, MEMORY_TEXT_MAX));
    else this.keepMemory(chat, bot, note);
  }

  /** Says who the bot is: its name, job and instructions as they are set now. */
  private async introduce(chat: Chat, bot: Bot): Promise<void> {
    const job = bot.lang === 'de' ? bot.role.de : bot.role.en;
    const rules = bot.lang === 'de' ? bot.instructions.de : bot.instructions.en;
    await this.write(
      chat,
      bot,
      sayFor(bot)(
        `Ich bin ${bot.name}${job ? `, ${job}` : ''}. Vor jeder Aufgabe lese ich: „${rules}“`,
        `I'm ${bot.name}${job ? `, ${job}` : ''}. Before every task I read: "${rules}"`,
      ),
    );
  }

  /** A short text reply, after working through a step list when asked for a plan or research. */
  private async reply(chat: Chat, bot: Bot, text: string): Promise<void> {
    this.setStatus(chat, bot, 'working');
    if (/\b(plan|steps|research)|schritt|recherch/.test(text.toLowerCase())) await this.workThroughSteps(chat, bot);
    await this.write(
      chat,
      bot,
      sayFor(bot)(
        `Verstanden: „${excerpt(text)}“. Ich habe es mir angesehen und melde mich, sobald es Neues gibt.`,
        `Got it: "${excerpt(text)}". I have looked into it and will report back as soon as there is news.`,
      ),
    );
    this.setStatus(chat, bot, 'idle');
  }

  /** Asks before keeping a memory: a private one only its person may allow, one for the team anyone in the group. */
  private askToKeep(chat: Chat, bot: Bot, note: string): void {
    const forTeam = chat.personId === null;
    this.askApproval(
      chat,
      bot,
      'memory',
      { kind: 'memory', note },
      {
        title: forTeam ? pair('Fürs Team merken', 'Keep for the team') : pair('Für dich merken', 'Keep for you'),
        body: pair(`${bot.name} möchte sich das merken.`, `${bot.name} wants to keep this in mind.`),
        preview: note,
        approveLabel: pair('Merken', 'Keep'),
        destructive: false,
        decider: chat.personId ?? '',
      },
    );
  }

  /** Keeps a memory: private to the person in a direct chat, for the team in a group. */
  private keepMemory(chat: Chat, bot: Bot, said: string): void {
    const note = said.slice(0, MEMORY_TEXT_MAX);
    const forTeam = chat.personId === null;
    if (countMemories(this.cloud.db, bot.id) >= MEMORIES_MAX) {
      postMessage(this.cloud, chat, bot.id, 'text', { text: pair('Mein Gedächtnis ist voll.', 'My memory is full.') });
      return;
    }
    insertMemory(this.cloud.db, {
      id: randomId('mem_'),
      botId: bot.id,
      text: note,
      personId: chat.personId,
      addedBy: { kind: 'bot', id: bot.id },
      chatId: chat.id,
      createdAt: this.cloud.stamp(),
    });
    postMessage(this.cloud, chat, bot.id, 'steps', {
      steps: [
        {
          label: pair(`Merkt sich: ${note}`, `Keeps: ${note}`),
          state: 'done',
          tool: 'memory',
          meta: forTeam ? pair('fürs Team', 'for the team') : pair('nur für dich', 'just for you'),
          sub: false,
        },
      ],
    });
    this.charge(chat, bot, note.length);
    this.cloud.publish(chat.workspaceId, { type: 'memory.changed', botId: bot.id }, chat.personId ?? undefined);
  }

  /** Promises to come back to it tomorrow at nine, as a follow-up. */
  private async promiseFollowup(chat: Chat, bot: Bot, said: string): Promise<void> {
    const due = new Date(this.cloud.clock.now() + 86_400_000);
    due.setUTCHours(9, 0, 0, 0);
    insertFollowup(this.cloud.db, { id: randomId('f_'), botId: bot.id, chatId: chat.id, note: excerpt(said), dueAt: due.toISOString() });
    this.cloud.publish(chat.workspaceId, { type: 'followup.changed', botId: bot.id }, chat.personId ?? undefined);
    const say = sayFor(bot);
    await this.write(chat, bot, say('Mache ich, ich melde mich morgen dazu.', 'Will do, I will get back to you on it tomorrow.'));
  }

  /**
   * Waits between two steps of a bot's work. A chat or bot deleted meanwhile
   * ends the work quietly.
   */
  private async pause(chat: Chat, botId: string, ms: number): Promise<void> {
    await this.cloud.tasks.wait(ms);
    const gone = !chatById(this.cloud.db, chat.id) || !getBot(this.cloud.db, chat.workspaceId, botId);
    if (gone) throw new Cancelled();
  }

  /** Writes a text reply piece by piece, as the real bots stream theirs. */
  private async write(chat: Chat, bot: Bot, text: string): Promise<void> {
    const message = postMessage(this.cloud, chat, bot.id, 'text', { text: pair('') });
    for (const piece of text.match(/\S+\s*/g) ?? []) {
      await this.pause(chat, bot.id, this.cloud.pace.replyMs);
      publishToChat(this.cloud, chat, { type: 'message.delta', id: message.id, text: piece });
    }
    saveMessage(this.cloud.db, { ...message, text: pair(text) });
    publishToChat(this.cloud, chat, { type: 'message.done', id: message.id, text });
    this.charge(chat, bot, text.length);
  }

  private async workThroughSteps(chat: Chat, bot: Bot): Promise<void> {
    const labels = [
      pair('Aufgabe lesen', 'Read the task'),
      pair('Quellen suchen', 'Search for sources'),
      pair('Ergebnisse vergleichen', 'Compare the results'),
      pair('Zusammenfassung schreiben', 'Write the summary'),
    ];
    const tools = ['file', 'search', 'browser', 'file'];
    const steps: Record<string, unknown>[] = labels.map((label, i) => ({ label, state: 'waiting', tool: tools[i], sub: false }));
    const message = postMessage(this.cloud, chat, bot.id, 'steps', { text: pair('Mein Plan', 'My plan'), steps });
    for (const step of steps) {
      step.state = 'running';
      updateMessage(this.cloud, chat, message);
      await this.pause(chat, bot.id, this.cloud.pace.replyMs * 4);
      step.state = 'done';
      step.meta = pair(`${this.cloud.pace.replyMs * 4} ms`);
      updateMessage(this.cloud, chat, message);
    }
  }

  private askApproval(
    chat: Chat,
    bot: Bot,
    action: string,
    task: Task,
    card: { title: TextPair; body: TextPair; preview?: string; approveLabel: TextPair; destructive: boolean; decider?: string },
  ): void {
    const approvalId = randomId('a_');
    const message = postMessage(this.cloud, chat, bot.id, 'approval', {
      approvalId,
      state: 'pending',
      decider: '',
      decidedBy: '',
      action,
      ...card,
    });
    insertApproval(this.cloud.db, {
      id: approvalId,
      messageId: message.id,
      botId: bot.id,
      chatId: chat.id,
      task,
      expiresAt: this.cloud.clock.now() + APPROVAL_TTL_MS,
    });
    this.setStatus(chat, bot, 'waiting');
  }

  /** Goes on after a person decided the approval. */
  decided(chat: Chat, bot: Bot, task: Task, approved: boolean, personId: string): void {
    this.cloud.tasks.run(async () => {
      if (!this.mayAnswer(chat, bot)) return this.setStatus(chat, bot, 'idle');
      const say = sayFor(bot);
      if (!approved) {
        this.setStatus(chat, bot, 'working');
        await this.write(
          chat,
          bot,
          task.kind === 'vault'
            ? say(`Ohne ${task.entryName} führe ich den Befehl nicht aus.`, `Without ${task.entryName} I will not run the command.`)
            : say('In Ordnung, ich lasse es.', 'All right, I will leave it.'),
        );
        this.setStatus(chat, bot, 'idle');
        return;
      }
      if (task.kind === 'command') return this.runCommand(chat, bot, task.command, []);
      if (task.kind === 'vault') return this.runCommand(chat, bot, task.command, [...task.granted, task.entryId]);
      if (task.kind === 'call') return this.placeCall(chat, bot, task, personId);
      if (task.kind === 'memory') {
        this.keepMemory(chat, bot, task.note);
        return this.setStatus(chat, bot, 'idle');
      }
      this.setStatus(chat, bot, 'working');
      await this.write(chat, bot, say(`Erledigt: ${task.what}`, `Done: ${task.what}`));
      this.setStatus(chat, bot, 'idle');
    });
  }

  /** An approval that ran out: the bot no longer waits. */
  expired(chat: Chat, bot: Bot): void {
    this.setStatus(chat, bot, 'idle');
  }

  /** Places a call from the bot's number: rings first, then ends by the number's outcome or talks. */
  private async placeCall(chat: Chat, bot: Bot, request: Partial<CallRequest>, placedBy: string): Promise<void> {
    const say = sayFor(bot);
    const call = this.newCall(chat, bot, {
      direction: 'out',
      counterpart: request.whom ?? DEMO_PARTY,
      number: request.number ?? '+49 30 5550 1234',
      task: request.task ? pair(request.task) : pair('Termin nächste Woche vereinbaren', 'Book an appointment next week'),
      placedBy,
    });
    // The bot says first that an AI assistant speaks, and for whom: the person who approved the call.
    const forWhom = peopleOfWorkspace(this.cloud.db, chat.workspaceId).find((person) => person.id === placedBy)?.name;
    const opening = forWhom
      ? pair(
          `Guten Tag, hier spricht ${bot.name}, ein KI-Assistent im Auftrag von ${forWhom}.`,
          `Hello, this is ${bot.name}, an AI assistant calling for ${forWhom}.`,
        )
      : pair(`Guten Tag, hier spricht ${bot.name}, ein KI-Assistent.`, `Hello, this is ${bot.name}, an AI assistant.`);
    const talk: Call['transcript'] = request.task
      ? [
          { who: 'bot', text: pair(`${opening.de} ${request.task}`, `${opening.en} ${request.task}`) },
          { who: 'other', text: pair('Das notiere ich, Sie hören von uns.', 'I will note that, you will hear from us.') },
        ]
      : [
          { who: 'bot', text: pair(`${opening.de} Ich hätte gern einen Termin nächste Woche.`, `${opening.en} I would like an appointment next week.`) },
          { who: 'other', text: pair('Dienstag um 10 Uhr ginge.', 'Tuesday at 10 would work.') },
          { who: 'bot', text: pair('Dienstag um 10 Uhr passt, vielen Dank.', 'Tuesday at 10 is fine, thank you.') },
        ];
    const lines: Call['transcript'] = [{ who: 'other', text: pair(`${call.counterpart}, guten Tag.`, `${call.counterpart}, hello.`) }, ...talk];
    const outcome = await this.converse(chat, bot, call, lines, outcomeOf(call.number));
    this.setStatus(chat, bot, 'working');
    if (outcome !== 'done') await this.write(chat, bot, say(`Ich habe ${call.counterpart} nicht erreicht.`, `I could not reach ${call.counterpart}.`));
    else if (request.task)
      await this.write(
        chat,
        bot,
        say(
          `Ich habe mit ${call.counterpart} gesprochen. Die Mitschrift steht beim Anruf.`,
          `I spoke with ${call.counterpart}. The transcript is with the call.`,
        ),
      );
    else await this.write(chat, bot, say('Der Termin steht: Dienstag um 10 Uhr.', 'The appointment is set: Tuesday at 10.'));
    this.setStatus(chat, bot, 'idle');
  }

  /**
   * Someone calls the bot's number: the bot answers with its greeting, notes name,
   * request and callback number, and afterwards writes to the number's owner in
   * their chat. Answers the ringing call; the talk goes on in the background.
   */
  answerCall(chat: Chat, bot: Bot, caller: { number: string; name?: string }, ownerFirstName: string): Call {
    const say = sayFor(bot);
    const call = this.newCall(chat, bot, { direction: 'in', counterpart: caller.name ?? caller.number, number: caller.number, task: pair('') });
    const lines: Call['transcript'] = [
      {
        who: 'bot',
        // Said without the name when the owner's account has none.
        text: ownerFirstName
          ? pair(`Hallo, hier ist ${bot.name}, der KI-Assistent von ${ownerFirstName}.`, `Hello, this is ${bot.name}, the AI assistant of ${ownerFirstName}.`)
          : pair(`Hallo, hier ist ${bot.name}, ein KI-Assistent.`, `Hello, this is ${bot.name}, an AI assistant.`),
      },
      {
        who: 'other',
        text: pair(
          `Hier ist ${caller.name ?? 'jemand'}. Ich brauche einen Rückruf wegen meiner Bestellung.`,
          `This is ${caller.name ?? 'someone'}. I need a call back about my order.`,
        ),
      },
      {
        who: 'bot',
        text: pair(`Ich notiere Ihr Anliegen und die Rückrufnummer ${caller.number}.`, `I am noting your request and the callback number ${caller.number}.`),
      },
    ];
    this.cloud.tasks.run(async () => {
      await this.converse(chat, bot, call, lines, 'done');
      this.setStatus(chat, bot, 'working');
      await this.write(
        chat,
        bot,
        caller.name
          ? say(
              `${caller.name} hat angerufen (${caller.number}) und bittet um einen Rückruf wegen einer Bestellung. Die Mitschrift steht beim Anruf.`,
              `${caller.name} called (${caller.number}) and asks for a call back about an order. The transcript is with the call.`,
            )
          : say(
              `${caller.number} hat angerufen und bittet um einen Rückruf wegen einer Bestellung. Die Mitschrift steht beim Anruf.`,
              `${caller.number} called and asks for a call back about an order. The transcript is with the call.`,
            ),
      );
      this.setStatus(chat, bot, 'idle');
    });
    return call;
  }

  /** A call that is live and ringing, not yet announced. */
  private newCall(chat: Chat, bot: Bot, fields: Pick<Call, 'direction' | 'counterpart' | 'number' | 'task'> & { placedBy?: string }): Call {
    return {
      ...fields,
      id: randomId('call_'),
      botId: bot.id,
      chatId: chat.id,
      state: 'live',
      startedAt: this.cloud.clock.now(),
      seconds: 0,
      transcript: [],
      hasTranscript: false,
      at: this.cloud.stamp(),
    };
  }

  /**
   * Rings, then either ends with the outcome or talks, every transcript turn
   * announced through `call.updated` as it is said. Answers how the call ended.
   */
  private async converse(chat: Chat, bot: Bot, call: Call, lines: Call['transcript'], outcome: 'missed' | 'failed' | 'done') {
    const publish = () => {
      saveCall(this.cloud.db, chat.workspaceId, call);
      publishToChat(this.cloud, chat, { type: 'call.updated', call });
    };
    // Ringing: the call is live without a word said yet.
    publish();
    postMessage(this.cloud, chat, bot.id, 'call', { callId: call.id });
    this.setStatus(chat, bot, 'live');
    await this.pause(chat, bot.id, this.cloud.pace.replyMs * RING_PACES);

    if (outcome !== 'done') {
      call.state = outcome;
      call.result =
        outcome === 'missed'
          ? pair('Niemand hat abgenommen.', 'Nobody answered.')
          : pair('Die Nummer war nicht erreichbar.', 'The number could not be reached.');
      publish();
      return outcome;
    }
    call.startedAt = this.cloud.clock.now();
    for (const line of lines) {
      // A turn arrives once it is said, a few seconds for a sentence, so the call is seen live.
      await this.pause(chat, bot.id, this.cloud.pace.replyMs * WORD_PACES * line.text.de.split(/\s+/).length);
      call.transcript = [...call.transcript, line];
      call.hasTranscript = true;
      publish();
    }
    call.state = 'done';
    call.seconds = Math.max(1, Math.round((this.cloud.clock.now() - call.startedAt) / 1000));
    publish();
    return outcome;
  }

  /**
   * Runs a command on the bot's computer. Each vault entry it names that asks before every
   * use is first put to its owner, one at a time; `granted` are the entries allowed so far,
   * for this command only.
   */
  private async runCommand(chat: Chat, bot: Bot, command: string, granted: string[]): Promise<void> {
    const say = sayFor(bot);
    const computer = bot.computerId ? getComputer(this.cloud.db, bot.computerId) : undefined;
    if (computer?.status !== 'online') {
      this.setStatus(chat, bot, 'working');
      await this.write(
        chat,
        bot,
        computer
          ? say(`${computer.name} ist gerade offline, ich kann dort nichts ausführen.`, `${computer.name} is offline right now, I cannot run anything there.`)
          : say('Ich habe keinen Rechner. Gib mir einen in meinem Profil.', 'I have no computer. Give me one in my profile.'),
      );
      this.setStatus(chat, bot, 'idle');
      return;
    }
    const [asking] = entriesToAsk(this.cloud.db, chat.workspaceId, bot.id, command, granted);
    if (asking) {
      await this.askForEntry(chat, bot, command, asking, granted);
      return;
    }
    this.setStatus(chat, bot, 'working');
    const message = postMessage(this.cloud, chat, bot.id, 'steps', {
      text: pair(`Auf ${computer.name}`, `On ${computer.name}`),
      steps: [{ label: pair(`$ ${command}`), state: 'running', tool: 'terminal', sub: false }],
    });
    this.runners.enqueue(computer.id, bot.id, command, message.id, granted);
  }

  /**
   * Asks the owner of a vault entry to allow it for this one command. The owner decides
   * in this chat, so a chat the owner cannot see (someone else's own chat with the bot)
   * leaves the command unrun.
   */
  private async askForEntry(chat: Chat, bot: Bot, command: string, entry: AskingEntry, granted: string[]): Promise<void> {
    if (!visibleChat(this.cloud.db, chat.workspaceId, entry.createdBy, chat.id)) {
      this.setStatus(chat, bot, 'working');
      await this.write(
        chat,
        bot,
        sayFor(bot)(
          `${entry.name} gibt nur die Person frei, der der Eintrag gehört, und sie sieht diesen Chat nicht. Ich führe den Befehl deshalb nicht aus.`,
          `Only the owner of ${entry.name} can allow it, and they cannot see this chat. So I will not run the command.`,
        ),
      );
      this.setStatus(chat, bot, 'idle');
      return;
    }
    this.askApproval(
      chat,
      bot,
      'command',
      { kind: 'vault', command, entryId: entry.id, entryName: entry.name, granted },
      {
        title: pair(`${entry.name} aus dem Tresor nutzen`, `Use ${entry.name} from the vault`),
        body: pair(`${bot.name} möchte ${entry.name} für diesen einen Befehl nutzen.`, `${bot.name} wants to use ${entry.name} for this one command.`),
        preview: command,
        approveLabel: pair('Freigeben', 'Allow'),
        destructive: false,
        decider: entry.createdBy,
      },
    );
  }

  private async browse(chat: Chat, bot: Bot, address: string): Promise<void> {
    const say = sayFor(bot);
    const computer = bot.computerId ? getComputer(this.cloud.db, bot.computerId) : undefined;
    this.setStatus(chat, bot, 'working');
    const opened = computer ? this.browsers.botOpens(computer, bot.id, address) : false;
    await this.write(
      chat,
      bot,
      !computer
        ? say('Ich habe keinen Rechner. Gib mir einen in meinem Profil.', 'I have no computer. Give me one in my profile.')
        : opened
          ? say(`Ich öffne ${address} im Browser von ${computer.name}.`, `I am opening ${address} in the browser of ${computer.name}.`)
          : say(`Der Browser von ${computer.name} ist gerade nicht frei.`, `The browser of ${computer.name} is not free right now.`),
    );
    this.setStatus(chat, bot, 'idle');
  }

  /** A job of a bot finished on its computer: the step list and the chat show the outcome. */
  jobDone(job: Job, result: JobResult): void {
    const message = job.messageId ? getMessage(this.cloud.db, job.messageId) : undefined;
    const chat = message ? chatById(this.cloud.db, message.chatId) : undefined;
    if (!message || !chat) return;
    const steps = (message.steps as Record<string, unknown>[]).map((step) => ({
      ...step,
      state: result.exitCode === 0 ? 'done' : 'failed',
      meta: pair(`Exit ${result.exitCode ?? '–'}`),
    }));
    updateMessage(this.cloud, chat, { ...message, steps } as Message);
    postMessage(this.cloud, chat, 'system', 'note', {
      text: pair(
        result.exitCode === 0 ? 'Befehl ausgeführt' : `Befehl fehlgeschlagen (Exit ${result.exitCode ?? '–'})`,
        result.exitCode === 0 ? 'Command finished' : `Command failed (exit ${result.exitCode ?? '–'})`,
      ),
      detail: result.tail.join('\n'),
    });
    this.setBotStatus(chat.workspaceId, message.author, 'idle');
  }

  private setStatus(chat: Chat, bot: Bot, status: BotStatus): void {
    this.setBotStatus(chat.workspaceId, bot.id, status);
  }

  private setBotStatus(workspaceId: string, botId: string, status: BotStatus): void {
    setBotStatus(this.cloud.db, botId, status);
    this.cloud.publish(workspaceId, { type: 'bot.status', botId, status });
  }
}

/** Picks the bot's language of two texts. */
const sayFor = (bot: Bot) => (de: string, en: string) => (bot.lang === 'de' ? de : en);

/** The start of a person's text, for quoting it back. */
function excerpt(text: string): string {
  const line = text.trim().split('\n')[0];
  return line.length > 80 ? `${line.slice(0, 79)}…` : line;
}
