import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { App, shellLoaded } from './app';
import { resetState, update, type SignIn } from '../core/store';

// The signed-in frame loads beside the first screen; it must be in before the test ends.
beforeAll(() => shellLoaded);
afterEach(cleanup);

beforeEach(() => {
  localStorage.clear();
  resetState();
  history.replaceState(null, '', '/');
});

const show = (signIn: SignIn) => act(() => update(() => ({ signIn })));

describe('sign-in screen', () => {
  it.each([
    [{ step: 'idle' }, 'Mit Ulvarion anmelden', false],
    [{ step: 'starting' }, 'Öffnet die Anmeldung …', true],
    [{ step: 'error', error: 'denied' }, 'Erneut versuchen', false],
  ] as const)('%o labels the main button %s', (signIn, label, disabled) => {
    render(<App />);
    show(signIn);
    const button = screen.getByRole('button', { name: label }) as HTMLButtonElement;
    expect(button.disabled).toBe(disabled);
    expect(screen.getByRole('button', { name: 'Neues Ulvarion-Konto erstellen' })).toBeTruthy();
  });

  it.each([
    ['denied', 'Du hast den Zugriff im Browser abgelehnt. Ohne ihn kann deine Marn nicht für dich arbeiten.'],
    ['too_many_requests', 'Zu viele Versuche hintereinander. Warte ein paar Minuten und versuch es dann noch einmal.'],
    ['something_else', 'Die Anmeldung hat nicht geklappt. Versuch es bitte noch einmal.'],
  ])('shows the text for %s', (error, text) => {
    render(<App />);
    show({ step: 'error', error });
    expect(screen.getByRole('alert').textContent).toBe(text);
  });

  it('shows the waiting view and switches language', () => {
    render(<App />);
    show({ step: 'waiting', url: 'http://cloud.test/login' });
    expect(screen.getByText('Im Browser geht es weiter')).toBeTruthy();
    expect(screen.getByText('Wartet auf den Browser').getAttribute('role')).toBe('status');
    fireEvent.click(screen.getByRole('button', { name: 'EN' }));
    expect(screen.getByRole('group', { name: 'Language' })).toBeTruthy();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Your marn is waiting for you');
    expect(screen.getByRole('button', { name: 'Open the page again' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Cancel' })).toBeTruthy();
    expect(localStorage.getItem('marn.lang')).toBe('en');
  });

  it('moves a signed-out page at another address to /', () => {
    history.replaceState(null, '', '/bots/b1');
    render(<App />);
    expect(location.pathname).toBe('/');
  });
});

describe('loading screen', () => {
  it('shows loading, then the offline view with sign out', () => {
    update(() => ({ phase: 'loading' }));
    render(<App />);
    expect(screen.getByText('Deine Marn wird geladen …')).toBeTruthy();
    act(() => update(() => ({ link: 'offline' })));
    expect(screen.getByRole('heading').textContent).toBe('Marn Cloud ist gerade nicht erreichbar');
    expect(screen.getByRole('button', { name: 'Abmelden' })).toBeTruthy();
  });
});
