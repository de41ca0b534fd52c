// The screen shown while nobody is signed in.
import { ArrowUpRight } from 'lucide-preact';
import type { Lang, TextPair } from '@marn/contract';
import type { ErrorCode } from '../core/api';
import { setLang, useTranslate } from '../core/i18n';
import { useStore } from '../core/store';
import { BotTrio } from './bot-trio';
import { cancelSignIn, openRegistration, openSignInPageAgain, startSignIn } from './flow';
import './screens.css';

const FAILURES: Record<string, TextPair> = {
  unreachable: {
    de: 'Marn Cloud ist gerade nicht erreichbar. Prüfe deine Verbindung und versuch es noch einmal.',
    en: 'Marn Cloud cannot be reached right now. Check your connection and try again.',
  },
  denied: {
    de: 'Du hast den Zugriff im Browser abgelehnt. Ohne ihn kann deine Marn nicht für dich arbeiten.',
    en: 'You declined access in the browser. Without it your marn cannot work for you.',
  },
  failed: { de: 'Die Anmeldung hat nicht geklappt. Versuch es bitte noch einmal.', en: 'Signing in did not work. Please try again.' },
  not_configured: {
    de: 'Die Anmeldung ist auf diesem Marn-Cloud-Server noch nicht eingerichtet.',
    en: 'Sign-in is not set up on this Marn Cloud server yet.',
  },
  too_many_requests: {
    de: 'Zu viele Versuche hintereinander. Warte ein paar Minuten und versuch es dann noch einmal.',
    en: 'Too many attempts in a row. Wait a few minutes, then try again.',
  },
} satisfies Partial<Record<ErrorCode, TextPair>>;

function signInFailureText(code: string): TextPair {
  return FAILURES[code] ?? FAILURES.failed;
}

function LanguageSwitch() {
  const { lang, t } = useTranslate();
  const choice = (value: Lang) => (
    <button type="button" class="lang-choice" aria-pressed={lang === value} onClick={() => setLang(value)}>
      {value.toUpperCase()}
    </button>
  );
  return (
    <div class="lang-switch" role="group" aria-label={t({ de: 'Sprache', en: 'Language' })}>
      {choice('de')}
      {choice('en')}
    </div>
  );
}

function Waiting() {
  const { t } = useTranslate();
  return (
    <div class="gate-waiting">
      <h2>{t({ de: 'Im Browser geht es weiter', en: 'Continue in your browser' })}</h2>
      <p>
        {t({
          de: 'Melde dich dort mit deinem Ulvarion-Konto an und erlaube Ulvarion Marn den Zugriff. Danach geht es hier von selbst weiter.',
          en: 'Sign in there with your Ulvarion account and allow Ulvarion Marn access. Then it continues here on its own.',
        })}
      </p>
      <p class="gate-status" role="status">
        <span class="live-dot" aria-hidden="true" />
        {t({ de: 'Wartet auf den Browser', en: 'Waiting for the browser' })}
      </p>
      <div class="gate-actions">
        <button type="button" class="button" onClick={openSignInPageAgain}>
          {t({ de: 'Seite erneut öffnen', en: 'Open the page again' })}
        </button>
        <button type="button" class="button" onClick={cancelSignIn}>
          {t({ de: 'Abbrechen', en: 'Cancel' })}
        </button>
      </div>
    </div>
  );
}

function Start() {
  const { t } = useTranslate();
  const signIn = useStore((s) => s.signIn);
  const label =
    signIn.step === 'starting'
      ? { de: 'Öffnet die Anmeldung …', en: 'Opening sign-in …' }
      : signIn.step === 'error'
        ? { de: 'Erneut versuchen', en: 'Try again' }
        : { de: 'Mit Ulvarion anmelden', en: 'Sign in with Ulvarion' };
  return (
    <div class="gate-actions column">
      <button type="button" class="button primary wide" disabled={signIn.step === 'starting'} onClick={() => void startSignIn()}>
        {t(label)}
      </button>
      <button type="button" class="button wide" onClick={() => void openRegistration()}>
        {t({ de: 'Neues Ulvarion-Konto erstellen', en: 'Create a new Ulvarion account' })}
        <ArrowUpRight size={16} aria-hidden="true" />
      </button>
      {signIn.step === 'error' && (
        <p class="gate-error" role="alert">
          {t(signInFailureText(signIn.error))}
        </p>
      )}
    </div>
  );
}

export function SignInScreen() {
  const { t } = useTranslate();
  const waiting = useStore((s) => s.signIn.step === 'waiting');
  return (
    <main class="gate">
      <LanguageSwitch />
      <div class="gate-content" style={{ maxWidth: 460 }}>
        <BotTrio size={64} />
        <h1>{t({ de: 'Deine Marn wartet auf dich', en: 'Your marn is waiting for you' })}</h1>
        <p class="gate-line">
          {t({
            de: 'Bots, die mit dir arbeiten: im Chat, auf deinem eigenen Rechner und am Telefon über Ulvarion. Bevor sie anrufen, fragen sie dich.',
            en: 'Bots that work with you: in the chat, on your own computer and on the phone through Ulvarion. Before they call, they ask you.',
          })}
        </p>
        {waiting ? <Waiting /> : <Start />}
        <p class="gate-note">
          {t({
            de: 'Du meldest dich mit deinem Ulvarion-Konto an: mit einem Link oder Code per E-Mail, ohne Passwort. Nach der Registrierung kommst du hierher zurück und meldest dich an.',
            en: 'You sign in with your Ulvarion account: with a link or code by email, no password. After registering, come back here and sign in.',
          })}
        </p>
      </div>
    </main>
  );
}
