import { describe, expect, it } from 'vitest';
import { matchRoute } from './router';

describe('matchRoute', () => {
  it.each([
    ['/', { page: 'home' }],
    ['/chat/c_1', { page: 'chat', id: 'c_1' }],
    ['/chat/a%20b', { page: 'chat', id: 'a b' }],
    ['/chat/%E0%A4%A', { page: 'chat', id: '%E0%A4%A' }],
    ['/chats', { page: 'chats' }],
    ['/bots', { page: 'bots' }],
    ['/bots/new', { page: 'new-bot' }],
    ['/bots/b_7', { page: 'bot', id: 'b_7' }],
    ['/more', { page: 'more' }],
    ['/settings', { page: 'settings' }],
    ['/chat/', { page: 'home' }],
    ['/chat/a/b', { page: 'home' }],
    ['/nowhere', { page: 'home' }],
  ])('%s shows %o', (path, route) => {
    expect(matchRoute(path)).toEqual(route);
  });
});
