import { ById, ChangeNumber, GiveNumber, ListPhoneNumbers, RemoveNumber } from '../../../contract/index.ts';
import type { App } from '../app-type.ts';
import { memberOf, type Member } from '../auth/member.ts';
import type { Cloud } from '../cloud.ts';
import type { Bot } from '../data/bots.ts';
import { botOfNumber, numberOf, numbersOf, removeBotNumber, setBotInbound, setBotNumber } from '../data/phones.ts';
import type { Db } from '../db.ts';
import { announceBot, botOf } from '../domain/bots.ts';
import { ApiFailure, forbidden, invalidInput } from '../http/errors.ts';

/** Phone numbers come from a person's own Ulvarion account; only that person gives, changes or takes one. */
export function phoneRoutes(app: App, cloud: Cloud): void {
  const { db } = cloud;

  app.get('/api/phone/numbers', { schema: { response: { 200: ListPhoneNumbers.answer } } }, async (request) => ({
    numbers: numbersOf(db, memberOf(request).person.id),
  }));

  app.post('/api/bots/:id/phone', { schema: { params: ById, body: GiveNumber.body, response: { 200: GiveNumber.answer } } }, async (request) => {
    const member = memberOf(request);
    const bot = botOf(db, member, request.params.id);
    if (bot.phone) ownsNumber(member, bot);
    const numberId = usableNumber(db, member, bot, request.body.numberId);
    db.transaction(() => setBotNumber(db, bot.id, numberId))();
    return { bot: announceBot(cloud, member.workspaceId, bot.id) };
  });

  app.patch('/api/bots/:id/phone', { schema: { params: ById, body: ChangeNumber.body, response: { 200: ChangeNumber.answer } } }, async (request) => {
    const member = memberOf(request);
    const bot = botOf(db, member, request.params.id);
    const { inbound, numberId } = request.body;
    if (inbound === undefined && numberId === undefined) throw invalidInput('inbound', 'Send inbound or numberId.');
    if (inbound !== undefined && numberId !== undefined) throw invalidInput('numberId', 'Send inbound or numberId, not both.');
    ownsNumber(member, bot);
    if (numberId !== undefined) {
      const usable = usableNumber(db, member, bot, numberId);
      db.transaction(() => setBotNumber(db, bot.id, usable))();
    } else {
      setBotInbound(db, bot.id, inbound === true);
    }
    return { bot: announceBot(cloud, member.workspaceId, bot.id) };
  });

  app.delete('/api/bots/:id/phone', { schema: { params: ById, response: { 200: RemoveNumber.answer } } }, async (request) => {
    const member = memberOf(request);
    const bot = botOf(db, member, request.params.id);
    ownsNumber(member, bot);
    removeBotNumber(db, bot.id);
    return { bot: announceBot(cloud, member.workspaceId, bot.id) };
  });
}

/** The bot has a number, and it is this person's. */
function ownsNumber(member: Member, bot: Bot): void {
  if (!bot.phone) throw new ApiFailure(409, 'no_number', 'The bot has no number.');
  if (bot.phone.ownerId !== member.person.id) throw forbidden('Only the owner of the number can change it.');
}

/** A number of the person's own account that can call out and no other bot has. */
function usableNumber(db: Db, member: Member, bot: Bot, numberId: number): number {
  const number = numberOf(db, numberId);
  if (!number || number.ownerId !== member.person.id) throw invalidInput('numberId', 'No such number in your Ulvarion account.');
  if (!number.outbound) throw invalidInput('numberId', 'This number cannot place calls.');
  const holder = botOfNumber(db, numberId);
  if (holder && holder !== bot.id) throw new ApiFailure(409, 'number_in_use', 'Another bot has this number.', 'numberId');
  return numberId;
}
