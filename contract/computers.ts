// Computers: adding, naming and their runner keys; their remote browser, its state, taking
// it over and steering it, and the runner's side that drives it and sends its pictures.
import Type, { type Static, type TProperties } from 'typebox';
import { ADDRESS_MAX, COMPUTER_NAME_MAX, PAGE_HEIGHT, PAGE_WIDTH, TYPE_TEXT_MAX } from './limits.js';
import { BrowserControl, BrowserFrame, Computer, RunnerCommands } from './records.js';
import { body, closed, visibleText } from './schema.js';

const COMPUTER_NAME = visibleText(COMPUTER_NAME_MAX);

/** A new runner key; it is shown once and kept by the cloud only as a digest. */
export const RenewComputerKey = {
  answer: Type.Object({ token: Type.String(), commands: RunnerCommands }),
};

export const CreateComputer = {
  body: body({ name: COMPUTER_NAME }, closed),
  answer: Type.Object({ computer: Computer, token: Type.String(), commands: RunnerCommands }),
};

export const RenameComputer = {
  body: body({ name: COMPUTER_NAME }, closed),
  answer: Type.Object({ computer: Computer }),
};

/** Only web pages: never the computer's own files or the browser's inner pages. */
export const WEB_ADDRESS = '^[Hh][Tt][Tt][Pp][Ss]?://[^\\s]+$';

export const BrowserState = Type.Object({
  frame: Type.Union([BrowserFrame, Type.Null()]),
  control: Type.Union([BrowserControl, Type.Null()]),
  /** The signed-in person may take the browser over. */
  maySteer: Type.Boolean(),
  /** The computer's runner has a browser. */
  available: Type.Boolean(),
});
export type BrowserState = Static<typeof BrowserState>;

/** Who caused a picture: a bot or a person. */
const Causer = Type.Object({ kind: Type.Union([Type.Literal('bot'), Type.Literal('person')]), id: Type.String({ maxLength: 64 }) }, closed);

/** The browser actions, each with the given further fields. */
const actions = <Extra extends TProperties>(extra: Extra) =>
  Type.Union([
    Type.Object({ action: Type.Literal('open'), url: Type.String({ maxLength: ADDRESS_MAX, pattern: WEB_ADDRESS }), ...extra }, closed),
    Type.Object(
      {
        action: Type.Literal('click'),
        x: Type.Integer({ minimum: 0, maximum: PAGE_WIDTH - 1 }),
        y: Type.Integer({ minimum: 0, maximum: PAGE_HEIGHT - 1 }),
        ...extra,
      },
      closed,
    ),
    Type.Object({ action: Type.Literal('back'), ...extra }, closed),
    Type.Object({ action: Type.Literal('scroll'), dy: Type.Union([Type.Literal(-600), Type.Literal(600)]), ...extra }, closed),
    Type.Object({ action: Type.Literal('key'), key: Type.Union([Type.Literal('Enter'), Type.Literal('Tab')]), ...extra }, closed),
    Type.Object({ action: Type.Literal('type'), text: Type.String({ minLength: 1, maxLength: TYPE_TEXT_MAX }), ...extra }, closed),
  ]);

export const BrowserAction = actions({});
export type BrowserAction = Static<typeof BrowserAction>;

export const GetBrowser = { answer: BrowserState };
export const TakeBrowser = { body: Type.Object({ take: Type.Boolean() }, closed), answer: BrowserState };
export const ActInBrowser = { body: BrowserAction, answer: BrowserState };

/** An action as the runner receives it, with who asked for it. */
export const RunnerBrowserAction = actions({ by: Causer });
export type RunnerBrowserAction = Static<typeof RunnerBrowserAction>;

/** The largest picture a runner may send, as base64 text. */
export const FRAME_BASE64_MAX = 3 * 1024 * 1024;

export const RunnerBrowserFrame = {
  body: Type.Object(
    {
      url: Type.String({ maxLength: ADDRESS_MAX * 4 }),
      title: Type.String({ maxLength: 1000 }),
      by: Causer,
      /** The page as a JPEG picture, base64; without one only the address and title are new. */
      jpeg: Type.Optional(Type.String({ minLength: 1, maxLength: FRAME_BASE64_MAX, pattern: '^[A-Za-z0-9+/]+=*$' })),
    },
    closed,
  ),
};

/** Whether the runner could start its browser. */
export const RunnerBrowserState = { body: Type.Object({ available: Type.Boolean() }, closed) };
