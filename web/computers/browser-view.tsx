// The browser a computer's runner drives for the bots: its current page as a picture, and for the
// person holding it, the controls to click, scroll, type and open addresses.
import type { BrowserAction } from '@marn/contract';
import type { JSX } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { ArrowDown, ArrowLeft, ArrowRight, ArrowUp, Eye, EyeOff, Globe, Hand, LoaderCircle } from 'lucide-preact';
import { firstName } from '../core/format';
import { useTranslate } from '../core/i18n';
import { useStore } from '../core/store';
import { displayAddress, openingAddress, pagePoint } from './address';
import { actInBrowser, takeControl } from './browser-actions';
import { useFramePicture } from './frame-picture';

interface ClickMark {
  fx: number;
  fy: number;
  n: number;
}

export function BrowserView({ computerId }: { computerId: string }) {
  const { t } = useTranslate();
  const computer = useStore((s) => s.computers.find((c) => c.id === computerId));
  const state = useStore((s) => s.browser[computerId]);
  const me = useStore((s) => s.me);
  const bots = useStore((s) => s.bots);
  const [busy, setBusy] = useState(false);
  const [address, setAddress] = useState('');
  const [text, setText] = useState('');
  const [textShown, setTextShown] = useState(false);
  const [mark, setMark] = useState<ClickMark | null>(null);
  const frame = state?.frame ?? null;
  const picture = useFramePicture(computerId, frame?.at);
  const inControl = !!state?.control && state.control.accountId === me;

  useEffect(() => {
    if (inControl && frame) setAddress(frame.url);
  }, [inControl, frame?.url]);

  if (!computer) return null;
  const offline = computer.status !== 'online';

  const act = async (action: BrowserAction): Promise<boolean> => {
    if (busy) return false;
    setBusy(true);
    const done = await actInBrowser(computerId, action);
    setBusy(false);
    return done;
  };

  const onPictureClick = (event: JSX.TargetedMouseEvent<HTMLDivElement>) => {
    if (!inControl || busy) return;
    const box = event.currentTarget.getBoundingClientRect();
    const fx = (event.clientX - box.left) / box.width;
    const fy = (event.clientY - box.top) / box.height;
    setMark((last) => ({ fx, fy, n: (last?.n ?? 0) + 1 }));
    void act({ action: 'click', ...pagePoint(fx, fy) });
  };

  const typeText = async (event: Event) => {
    event.preventDefault();
    if (!text || busy) return;
    if (await act({ action: 'type', text })) setText('');
  };

  const shownAddress = frame ? displayAddress(frame.url) : '';
  const causer =
    frame?.by.kind === 'bot' ? bots.find((bot) => bot.id === frame.by.id)?.name : frame?.by.kind === 'person' ? t({ de: 'Du', en: 'You' }) : undefined;

  return (
    <div class="browser-view">
      {inControl ? (
        <form
          class="browser-address"
          onSubmit={(e) => {
            e.preventDefault();
            if (address.trim()) void act({ action: 'open', url: openingAddress(address) });
          }}
        >
          <Globe size={16} aria-hidden="true" />
          <label class="visually-hidden" for={`address-${computerId}`}>
            {t({ de: 'Adresse', en: 'Address' })}
          </label>
          <input
            id={`address-${computerId}`}
            value={address}
            placeholder={t({ de: 'Adresse eingeben', en: 'Enter an address' })}
            inputMode="url"
            autocomplete="off"
            spellcheck={false}
            onInput={(e) => setAddress(e.currentTarget.value)}
          />
          <button type="submit" class="icon-button small" aria-label={t({ de: 'Seite öffnen', en: 'Open the page' })} disabled={busy || !address.trim()}>
            <ArrowRight size={16} aria-hidden="true" />
          </button>
        </form>
      ) : (
        <div class="browser-address">
          <Globe size={16} aria-hidden="true" />
          <span class="browser-shown-address" title={frame?.url}>
            {!frame ? t({ de: 'Noch keine Seite offen', en: 'No page open yet' }) : shownAddress || t({ de: 'Leere Seite', en: 'Blank page' })}
          </span>
          {offline && <span class="badge muted">offline</span>}
        </div>
      )}

      <div class={inControl ? 'browser-picture steering' : 'browser-picture'} onClick={onPictureClick}>
        {picture ? (
          <img src={picture} alt={frame?.title || t({ de: 'Die Seite im Browser des Rechners', en: "The page in the computer's browser" })} />
        ) : (
          <p class="browser-empty">
            {offline
              ? t({
                  de: 'Der Rechner ist offline. Sobald sein Runner läuft, siehst du hier, was die Bots im Browser sehen.',
                  en: 'The computer is offline. Once its runner runs, you see here what the bots see in the browser.',
                })
              : t({
                  de: 'Wenn ein Bot im Web arbeitet, siehst du hier live, was er im Browser sieht.',
                  en: 'When a bot works on the web, you see here live what it sees in the browser.',
                })}
          </p>
        )}
        {mark && <span key={mark.n} class="click-mark" style={{ left: `${mark.fx * 100}%`, top: `${mark.fy * 100}%` }} />}
        {busy && (
          <span class="browser-busy">
            <LoaderCircle class="computers-spinner" size={14} aria-hidden="true" />
            {t({ de: 'Lädt', en: 'Loading' })}
          </span>
        )}
      </div>

      {frame && !inControl && (
        <p class="browser-caption">
          {causer && `${causer} · `}
          {frame.title || shownAddress}
        </p>
      )}

      {inControl ? (
        <div class="browser-controls">
          <div class="browser-buttons">
            <button
              type="button"
              class="icon-button small"
              aria-label={t({ de: 'Zurück', en: 'Back' })}
              disabled={busy}
              onClick={() => act({ action: 'back' })}
            >
              <ArrowLeft size={16} aria-hidden="true" />
            </button>
            <button
              type="button"
              class="icon-button small"
              aria-label={t({ de: 'Nach oben scrollen', en: 'Scroll up' })}
              disabled={busy}
              onClick={() => act({ action: 'scroll', dy: -600 })}
            >
              <ArrowUp size={16} aria-hidden="true" />
            </button>
            <button
              type="button"
              class="icon-button small"
              aria-label={t({ de: 'Nach unten scrollen', en: 'Scroll down' })}
              disabled={busy}
              onClick={() => act({ action: 'scroll', dy: 600 })}
            >
              <ArrowDown size={16} aria-hidden="true" />
            </button>
            {(['Enter', 'Tab'] as const).map((key) => (
              <button key={key} type="button" class="button small" disabled={busy} onClick={() => act({ action: 'key', key })}>
                {key}
              </button>
            ))}
            <button type="button" class="button small primary browser-hand-back" onClick={() => takeControl(computerId, false)}>
              {t({ de: 'An die Bots zurückgeben', en: 'Hand back to the bots' })}
            </button>
          </div>
          <form class="browser-type" onSubmit={typeText}>
            <label class="visually-hidden" for={`type-${computerId}`}>
              {t({ de: 'Text für die Seite', en: 'Text for the page' })}
            </label>
            <input
              id={`type-${computerId}`}
              type={textShown ? 'text' : 'password'}
              value={text}
              placeholder={t({ de: 'Text für die Seite', en: 'Text for the page' })}
              autocomplete="off"
              spellcheck={false}
              onInput={(e) => setText(e.currentTarget.value)}
            />
            <button
              type="button"
              class="icon-button small"
              aria-pressed={textShown}
              aria-label={textShown ? t({ de: 'Text verbergen', en: 'Hide the text' }) : t({ de: 'Text zeigen', en: 'Show the text' })}
              onClick={() => setTextShown(!textShown)}
            >
              {textShown ? <EyeOff size={16} aria-hidden="true" /> : <Eye size={16} aria-hidden="true" />}
            </button>
            <button type="submit" class="button small" disabled={busy || !text}>
              {t({ de: 'Tippen', en: 'Type' })}
            </button>
          </form>
          <p class="browser-hint">
            {t({
              de: 'Klick ins Bild, um auf der Seite zu klicken. Für ein Feld erst hineinklicken, dann tippen. Was du hier tippst und siehst, landet nicht im Chat.',
              en: 'Click the picture to click on the page. For a field, click into it first, then type. What you type and see here does not go into the chat.',
            })}
          </p>
        </div>
      ) : state?.control ? (
        <p class="browser-hint">
          <Hand size={16} aria-hidden="true" />
          {t({
            de: `${firstName(state.control.name)} steuert den Browser gerade. Die Bots warten so lange.`,
            en: `${firstName(state.control.name)} is steering the browser right now. The bots wait until then.`,
          })}
        </p>
      ) : state?.maySteer ? (
        <div class="browser-take">
          <button type="button" class="button small" disabled={offline} onClick={() => takeControl(computerId, true)}>
            <Hand size={16} aria-hidden="true" />
            {t({ de: 'Steuerung übernehmen', en: 'Take control' })}
          </button>
          <p class="browser-hint">
            {t({
              de: 'Für einen Login, ein Captcha oder eine Entscheidung, die bei dir liegt. Die Bots warten so lange.',
              en: 'For a login, a captcha or a choice that is yours. The bots wait until you are done.',
            })}
          </p>
        </div>
      ) : (
        state && (
          <p class="browser-hint">
            {t({
              de: 'Übernehmen kann den Browser, wer den Rechner verbunden hat, oder ein Admin.',
              en: 'The person who connected the computer, or an admin, can take over the browser.',
            })}
          </p>
        )
      )}
    </div>
  );
}
