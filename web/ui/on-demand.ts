// A part of the app that is loaded the first time a view wants it, so the first screen
// stays light. Every view shares the one load, and has nothing of it (null) until it is there;
// a load that failed is tried again on the next use.
import { type ComponentType, type FunctionComponent, h } from 'preact';
import { useEffect, useState } from 'preact/hooks';

export interface OnDemand<T> {
  load: () => Promise<T>;
  /** The loaded part, or null; starts the load when `wanted`, and redraws the view once it is there. */
  use: (wanted?: boolean) => T | null;
}

export function onDemand<T>(importer: () => Promise<T>): OnDemand<T> {
  let part: T | null = null;
  let loading: Promise<T> | null = null;
  const load = () => {
    loading ??= importer().then(
      (loaded) => {
        part = loaded;
        return loaded;
      },
      (error: unknown) => {
        // A failed load (the network was away) is tried again on the next use.
        loading = null;
        throw error;
      },
    );
    return loading;
  };
  const use = (wanted = true) => {
    const [, setLoaded] = useState(part !== null);
    useEffect(() => {
      if (wanted && part === null)
        load().then(
          () => setLoaded(true),
          () => {},
        );
    }, [wanted]);
    return part;
  };
  return { load, use };
}

/**
 * A view whose code is loaded the first time it is drawn with `wanted(props)` true, as a dialog
 * that opens on a click; until the code is there it draws nothing.
 */
export function onDemandView<P extends object>(importer: () => Promise<ComponentType<P>>, wanted: (props: P) => boolean = () => true): FunctionComponent<P> {
  const part = onDemand(importer);
  return (props) => {
    const View = part.use(wanted(props));
    return View && h(View, props);
  };
}
