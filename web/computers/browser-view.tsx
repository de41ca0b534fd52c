// The browser a computer's runner drives for the bots: its current page as a picture, and for the
// person holding it, the controls to click, scroll, type and open addresses.
import { LoaderCircle } from 'lucide-preact';
import type { RefObject } from 'preact';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { useTranslate } from '../core/i18n';
import { useStore } from '../core/store';
import { displayAddress } from './address';
import { BrowserAddress } from './browser-address';
import { SteeringControls, SteeringOffer } from './browser-controls';
import { useFramePicture } from './frame-picture';
import { useBrowser } from './use-browser';

export function BrowserView({ computerId }: { computerId: string }) {
  const { t } = useTranslate();
  const computer = useStore((s) => s.computers.find((c) => c.id === computerId));
  const bots = useStore((s) => s.bots);
  const steering = useBrowser(computerId);
  const { state, frame, inControl, busy, mark, clickPicture } = steering;
  const box = useRef<HTMLDivElement>(null);
  const shownWidth = useShownWidth(box);
  const picture = useFramePicture(computerId, frame?.at, shownWidth);

  if (!computer) return null;
  const offline = computer.status !== 'online';
  const shownAddress = frame ? displayAddress(frame.url) : '';
  const causer =
    frame?.by.kind === 'bot' ? bots.find((bot) => bot.id === frame.by.id)?.name : frame?.by.kind === 'person' ? t({ de: 'Du', en: 'You' }) : undefined;

  return (
    <div class="browser-view">
      <BrowserAddress computerId={computerId} steering={steering} offline={offline} />

      <div ref={box} class={inControl ? 'browser-picture steering' : 'browser-picture'} onClick={clickPicture}>
        {picture ? (
          <PagePicture
            picture={picture}
            shownWidth={shownWidth}
            label={frame?.title || t({ de: 'Die Seite im Browser des Rechners', en: "The page in the computer's browser" })}
          />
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

      {inControl ? <SteeringControls computerId={computerId} steering={steering} /> : <SteeringOffer computerId={computerId} state={state} offline={offline} />}
    </div>
  );
}

/** The width `box` is shown at, in device pixels; 0 until it is laid out. */
function useShownWidth(box: RefObject<HTMLElement>): number {
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const target = box.current;
    if (!target) return;
    const measure = () => setWidth(Math.round(target.clientWidth * devicePixelRatio));
    measure();
    const resized = new ResizeObserver(measure);
    resized.observe(target);
    return () => resized.disconnect();
  }, []);
  return width;
}

/**
 * The picture drawn at the size it is shown, in device pixels: scaled smoothly here, as an image
 * would be, rather than by the compositor, whose plain scaling frays small text in a narrow view.
 */
function PagePicture({ picture, shownWidth, label }: { picture: ImageBitmap; shownWidth: number; label: string }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useLayoutEffect(() => {
    const target = canvas.current;
    if (!target) return;
    // Never larger than the picture itself.
    const width = Math.min(picture.width, shownWidth || picture.width);
    const height = Math.round((width * picture.height) / picture.width);
    // Setting a canvas's size clears it, even to the same size.
    if (target.width !== width) target.width = width;
    if (target.height !== height) target.height = height;
    const context = target.getContext('2d');
    if (!context) return;
    context.imageSmoothingQuality = 'high';
    context.drawImage(picture, 0, 0, width, height);
  }, [picture, shownWidth]);
  return <canvas ref={canvas} role="img" aria-label={label} />;
}
