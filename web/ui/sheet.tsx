// The side sheet: slides in from the right over a dimmed backdrop; closes on its close
// button, the backdrop and Escape.
import type { ComponentChildren } from 'preact';
import { useRef } from 'preact/hooks';
import { X } from 'lucide-preact';
import { useTranslate } from '../core/i18n';
import { useFocusTrap } from './focus';
import { Layer } from './layer';
import './overlay.css';

// The first field or button other than the close button takes the focus.
const firstControl = (root: HTMLElement) =>
  root.querySelector<HTMLElement>('.sheet-body :is(input, select, textarea, [role=listbox], button):not(:disabled), .sheet-foot button:not(:disabled)');

export function Sheet(props: { title: string; onClose: () => void; width?: number; footer?: ComponentChildren; children: ComponentChildren }) {
  const { title, onClose, width = 460, footer, children } = props;
  const { t } = useTranslate();
  const panel = useRef<HTMLDivElement>(null);
  useFocusTrap(panel, onClose, firstControl);
  return (
    <Layer>
      <div class="overlay sheet-overlay" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
        <div class="sheet" role="dialog" aria-modal="true" aria-label={title} tabIndex={-1} ref={panel} style={{ maxWidth: width }}>
          <header class="sheet-head">
            <h2>{title}</h2>
            <button type="button" class="icon-button" aria-label={t({ de: 'Schließen', en: 'Close' })} onClick={onClose}>
              <X size={18} aria-hidden="true" />
            </button>
          </header>
          <div class="sheet-body">{children}</div>
          {footer && <footer class="sheet-foot">{footer}</footer>}
        </div>
      </div>
    </Layer>
  );
}
