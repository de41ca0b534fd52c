import { act, cleanup, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { applyEvent } from '../core/live';
import { normalizeMessage, withStatusText } from '../core/records';
import { resetState } from '../core/store';
import { bot, chat, messagesOf, person, text } from '../core/test-fixtures';
import { ChatsPage } from './chats-page';

beforeEach(() =>
  resetState({
    phase: 'ready',
    me: 'p1',
    people: [person('p1', 'Ada Lovelace')],
    bots: [withStatusText(bot('b1', { name: 'Nova' }))],
    chats: [{ ...chat('g1', { kind: 'group', title: { de: 'Launch', en: 'Launch' }, members: ['p1', 'b1'] }), unread: 0 }],
    messages: messagesOf([normalizeMessage(text('m1', 'g1', 'Fertig'))]),
  }),
);
afterEach(cleanup);

const preview = () => screen.getByText('Fertig', { exact: false }).textContent;

describe('chats page', () => {
  it("a group's preview line names the sender, and follows the sender's new name", () => {
    render(<ChatsPage />);
    expect(preview()).toBe('Nova: Fertig');
    act(() => applyEvent({ type: 'bot.updated', bot: bot('b1', { name: 'Nora' }) }, () => {}));
    expect(preview()).toBe('Nora: Fertig');
  });
});
