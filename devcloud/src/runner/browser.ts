import type { BrowserAction, BrowserControl, BrowserFrame, BrowserState, RunnerBrowserAction } from '../../../contract/index.ts';
import { isAdmin, type Member } from '../auth/member.ts';
import type { Cloud } from '../cloud.ts';
import { getComputer, type Computer } from '../data/computers.ts';
import { roleIn } from '../data/people.ts';
import { ApiFailure, forbidden, notFound } from '../http/errors.ts';
import type { RunnerHub } from './hub.ts';
import { shownAddress } from './shown-address.ts';

/** A person's hold on a browser ends this long after their last take-over or action. */
export const HOLD_MS = 120_000;
/** A newer picture waits this long at most for a read of the one announced before it. */
const UNREAD_MS = 1000;

interface Held extends BrowserControl {
  timer: NodeJS.Timeout;
}

interface Browser {
  /** The computer's workspace, so that its picture is handed out without asking the database. */
  workspaceId: string;
  available: boolean;
  frame: BrowserFrame | null;
  jpeg: Buffer | null;
  held: Held | null;
  /** Runs while someone looks at the browser; it lapses a few seconds after the last look. */
  watching: NodeJS.Timeout | null;
  /** Runs from announcing a frame until someone reads its picture; newer frames wait meanwhile. */
  unread: NodeJS.Timeout | null;
  /** The newest frame, waiting for that read; `frame` stays the one announced, which states show. */
  next: BrowserFrame | null;
}

const notInControl = () => new ApiFailure(409, 'not_in_control', 'Your hold on the browser has ended. Take it over again.');

/**
 * The remote browsers of the computers: the latest picture of each, who holds
 * it, whether anyone watches it, and the actions on their way to its runner.
 * Kept in memory: pictures and holds last only as long as the runner's
 * connection. A runner streams pictures only while its browser is watched.
 * Only the latest picture is kept, and a new one is announced once the one
 * before was read: a page shows a picture only while no newer one is
 * announced, so announcing faster than pages read would show them none.
 */
export class BrowserHub {
  private browsers = new Map<string, Browser>();

  constructor(
    private cloud: Cloud,
    private runners: RunnerHub,
  ) {}

  private of(computer: Computer): Browser {
    let browser = this.browsers.get(computer.id);
    if (!browser) {
      browser = { workspaceId: computer.workspaceId, available: false, frame: null, jpeg: null, held: null, watching: null, unread: null, next: null };
      this.browsers.set(computer.id, browser);
    }
    return browser;
  }

  /** Only the person who connected the computer, or an admin, may steer its browser. */
  maySteer(computer: Computer, member: Pick<Member, 'role'> & { person: { id: string } }): boolean {
    return computer.createdBy === member.person.id || isAdmin(member);
  }

  /** Ends at once the holds of people who may no longer steer: demoted, departed. */
  recheckHolds(workspaceId: string): void {
    for (const [computerId, browser] of this.browsers) {
      if (!browser.held) continue;
      const computer = getComputer(this.cloud.db, computerId);
      if (!computer || computer.workspaceId !== workspaceId) continue;
      const role = roleIn(this.cloud.db, workspaceId, browser.held.accountId);
      if (!role || !this.maySteer(computer, { person: { id: browser.held.accountId }, role })) this.release(computer, browser);
    }
  }

  /** The state a member reads; reading it counts as watching. */
  state(computer: Computer, member: Member): BrowserState {
    const browser = this.of(computer);
    this.watch(computer.id, browser);
    const { available, frame, held } = browser;
    return { frame, control: held && { accountId: held.accountId, name: held.name }, maySteer: this.maySteer(computer, member), available };
  }

  /**
   * The latest picture, for a member of the computer's workspace; reading it counts as
   * watching. Served from memory alone: the frame read comes many times a second.
   */
  picture(computerId: string, member: Pick<Member, 'workspaceId'>): Buffer {
    const browser = this.browsers.get(computerId);
    if (browser?.workspaceId !== member.workspaceId) throw notFound('frame');
    this.watch(computerId, browser);
    if (!browser.jpeg) throw notFound('frame');
    if (browser.unread) this.wasRead(computerId, browser);
    return browser.jpeg;
  }

  /** Whether the runner should stream pictures: its browser runs and someone watches or holds it. */
  watched(computerId: string): boolean {
    const browser = this.browsers.get(computerId);
    return !!browser?.available && (browser.watching !== null || browser.held !== null);
  }

  private watch(computerId: string, browser: Browser): void {
    const was = this.watched(computerId);
    clearTimeout(browser.watching ?? undefined);
    browser.watching = setTimeout(() => {
      browser.watching = null;
      this.runners.wake(computerId);
    }, this.cloud.pace.browserWatchMs);
    if (!was) this.runners.wake(computerId);
  }

  /** Takes the browser over, or hands it back; one holder at a time. */
  control(computer: Computer, member: Member, take: boolean): BrowserState {
    const browser = this.of(computer);
    const mine = browser.held?.accountId === member.person.id;
    // Handing back is always the holder's; taking over needs the right.
    if (take && !this.maySteer(computer, member)) {
      throw forbidden('Only the person who connected the computer, or an admin, can take over the browser.');
    }
    if (take) {
      if (browser.held && !mine) throw new ApiFailure(409, 'in_control', `${browser.held.name} is steering the browser right now.`);
      this.hold(computer, browser, member);
    } else if (mine) {
      this.release(computer, browser);
    }
    return this.state(computer, member);
  }

  act(computer: Computer, member: Member, action: BrowserAction): BrowserState {
    const browser = this.of(computer);
    if (browser.held?.accountId !== member.person.id || !this.maySteer(computer, member)) throw notInControl();
    if (!browser.available || computer.status !== 'online') {
      throw new ApiFailure(409, 'no_browser', 'The computer has no browser running right now.');
    }
    if (!this.runners.enqueueBrowser(computer.id, { ...action, by: { kind: 'person', id: member.person.id } } as RunnerBrowserAction)) {
      throw new ApiFailure(429, 'too_many_requests', 'The browser is still busy with your last actions.');
    }
    this.hold(computer, browser, member);
    return this.state(computer, member);
  }

  /** A bot opens an address; bots wait while a person holds the browser. Answers whether it was sent. */
  botOpens(computer: Computer, botId: string, url: string): boolean {
    const browser = this.of(computer);
    if (browser.held || !browser.available || computer.status !== 'online') return false;
    return this.runners.enqueueBrowser(computer.id, { action: 'open', url, by: { kind: 'bot', id: botId } });
  }

  /** The runner says whether its browser runs; without one the last picture goes. */
  setAvailable(computer: Computer, available: boolean): void {
    const browser = this.of(computer);
    browser.available = available;
    this.runners.wake(computer.id);
    if (!available) browser.next = null;
    if (!available && browser.frame) {
      browser.frame = null;
      browser.jpeg = null;
      this.cloud.publish(computer.workspaceId, { type: 'browser.frame', computerId: computer.id, frame: null });
    }
  }

  /**
   * A new picture, or with `jpeg` null only a new address or title: announced at once, or
   * when the picture announced before was read, and in place of any still waiting.
   */
  saveFrame(computer: Computer, frame: Omit<BrowserFrame, 'at'>, jpeg: Buffer | null): void {
    const browser = this.of(computer);
    // `at` names the picture: pages read the picture again whenever it changes.
    const at = jpeg || !browser.jpeg ? this.cloud.stamp() : ((browser.next ?? browser.frame)?.at ?? this.cloud.stamp());
    browser.next = { ...frame, url: shownAddress(frame.url), at };
    if (jpeg) browser.jpeg = jpeg;
    if (!browser.unread) this.announce(computer.id, browser);
  }

  private announce(computerId: string, browser: Browser): void {
    if (!browser.next) return;
    const picture = browser.next.at !== browser.frame?.at;
    browser.frame = browser.next;
    browser.next = null;
    // Pages read only a new picture: the next frame waits for that read, not for one that never comes.
    if (picture) browser.unread = setTimeout(() => this.wasRead(computerId, browser), UNREAD_MS);
    this.cloud.publish(browser.workspaceId, { type: 'browser.frame', computerId, frame: browser.frame });
  }

  /** The announced picture was read, or waited long enough: the newest waiting frame goes out. */
  private wasRead(computerId: string, browser: Browser): void {
    clearTimeout(browser.unread ?? undefined);
    browser.unread = null;
    this.announce(computerId, browser);
  }

  private hold(computer: Computer, browser: Browser, member: Member): void {
    const fresh = browser.held?.accountId !== member.person.id;
    clearTimeout(browser.held?.timer);
    const timer = setTimeout(() => this.release(computer, browser), HOLD_MS);
    browser.held = { accountId: member.person.id, name: member.person.name, timer };
    if (fresh) {
      this.publishControl(computer, browser);
      this.runners.wake(computer.id);
    }
  }

  private release(computer: Computer, browser: Browser): void {
    clearTimeout(browser.held?.timer);
    browser.held = null;
    // What the holder queued goes with the hold.
    this.runners.dropBrowserActions(computer.id);
    this.runners.wake(computer.id);
    this.publishControl(computer, browser);
  }

  private publishControl(computer: Computer, browser: Browser): void {
    const control = browser.held && { accountId: browser.held.accountId, name: browser.held.name };
    this.cloud.publish(computer.workspaceId, { type: 'browser.control', computerId: computer.id, control });
  }

  forget(computerId: string): void {
    const browser = this.browsers.get(computerId);
    if (browser) stopTimers(browser);
    this.browsers.delete(computerId);
  }

  close(): void {
    for (const browser of this.browsers.values()) stopTimers(browser);
    this.browsers.clear();
  }
}

function stopTimers(browser: Browser): void {
  clearTimeout(browser.held?.timer);
  clearTimeout(browser.watching ?? undefined);
  clearTimeout(browser.unread ?? undefined);
}
