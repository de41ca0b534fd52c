// The store's one toast, at the bottom right of the screen.
import { X } from 'lucide-preact';
import { useTranslate } from '../core/i18n';
import { useStore } from '../core/store';
import { hideToast } from '../core/toast';
import { Layer } from './layer';
import './toast-view.css';

export function ToastView() {
  const { t } = useTranslate();
  const toast = useStore((s) => s.toast);
  return (
    <Layer>
      <div class="toast-place" role="status">
        {toast && (
          <div class="toast" key={toast.id}>
            <span class="toast-text">{t(toast.text)}</span>
            {toast.undo && (
              <button
                type="button"
                class="toast-undo"
                onClick={() => {
                  toast.undo?.();
                  hideToast();
                }}
              >
                {t({ de: 'Rückgängig', en: 'Undo' })}
              </button>
            )}
            <button type="button" class="toast-close" aria-label={t({ de: 'Schließen', en: 'Close' })} onClick={hideToast}>
              <X size={16} aria-hidden="true" />
            </button>
          </div>
        )}
      </div>
    </Layer>
  );
}
