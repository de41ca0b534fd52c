// One layer at the end of the document for everything that floats over the page: sheets,
// dialogs, menus and toasts. Drawn there, no ancestor's style can trap them: a transform,
// filter or backdrop filter on an ancestor would become the containing block of their fixed
// boxes, and an ancestor's overflow or stacking would clip or cover them.
import { render, type ComponentChildren } from 'preact';
import { useLayoutEffect, useState } from 'preact/hooks';
import './layer.css';

const LAYER_ID = 'layer';

function layerRoot(): HTMLElement {
  let root = document.getElementById(LAYER_ID);
  if (!root) {
    root = document.createElement('div');
    root.id = LAYER_ID;
    document.body.append(root);
  }
  return root;
}

/**
 * Draws its children in the layer for as long as it is shown; what opens later lies on top.
 * The children form a tree of their own there: they see no context of the page around them.
 */
export function Layer({ children }: { children: ComponentChildren }) {
  const [host] = useState(() => document.createElement('div'));
  useLayoutEffect(() => {
    layerRoot().append(host);
    return () => {
      render(null, host);
      host.remove();
    };
  }, []);
  useLayoutEffect(() => {
    render(children, host);
  });
  return null;
}
