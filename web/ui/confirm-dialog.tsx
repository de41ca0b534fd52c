// A centred question before an action; confirming runs it without waiting and closes.
import { useId, useRef } from 'preact/hooks';
import { useTranslate } from '../core/i18n';
import { useFocusTrap } from './focus';
import { Layer } from './layer';
import './overlay.css';

export interface ConfirmProps {
  title: string;
  text: string;
  confirmLabel: string;
  /** Draws the confirm button in the danger style; true unless the action destroys nothing. */
  destructive?: boolean;
  onConfirm: () => void;
  onClose: () => void;
}

export function ConfirmDialog({ title, text, confirmLabel, destructive = true, onConfirm, onClose }: ConfirmProps) {
  const { t } = useTranslate();
  const box = useRef<HTMLDivElement>(null);
  const id = useId();
  useFocusTrap(box, onClose, (root) => root);
  return (
    <Layer>
      <div class="overlay dialog-overlay" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
        <div class="dialog" role="alertdialog" aria-modal="true" aria-labelledby={`${id}-title`} aria-describedby={`${id}-text`} tabIndex={-1} ref={box}>
          <h2 id={`${id}-title`}>{title}</h2>
          <p id={`${id}-text`}>{text}</p>
          <div class="dialog-buttons">
            <button type="button" class="button" onClick={onClose}>
              {t({ de: 'Abbrechen', en: 'Cancel' })}
            </button>
            <button
              type="button"
              class={destructive ? 'button danger' : 'button primary'}
              onClick={() => {
                onConfirm();
                onClose();
              }}
            >
              {confirmLabel}
            </button>
          </div>
        </div>
      </div>
    </Layer>
  );
}
