// The update server: the manifest the desktop program's updater reads, and the folder of
// releases the dev cloud serves it from.
import Type, { type Static } from 'typebox';

/** Where the program asks: `/updates/{target}/{arch}/{current_version}`. */
export const UpdateQuery = Type.Object({ target: Type.String(), arch: Type.String(), version: Type.String() });

const Download = Type.Object({ url: Type.String(), signature: Type.String() });

/** The answer when a release exists; 204 without a body when none does. */
export const UpdateManifest = Type.Object({
  version: Type.String(),
  notes: Type.Optional(Type.String()),
  pub_date: Type.Optional(Type.String()),
  /** Keyed `linux-x86_64-{bundle}` or `linux-x86_64`. */
  platforms: Type.Record(Type.String(), Download),
});
export type UpdateManifest = Static<typeof UpdateManifest>;

/** The answer without a body: no update. */
export const NoUpdate = Type.Null();

/** `manifest.json` of a releases folder: like the manifest, with file names instead of addresses. */
export const ReleaseFolder = Type.Object({
  version: Type.String(),
  notes: Type.Optional(Type.String()),
  pub_date: Type.Optional(Type.String()),
  platforms: Type.Record(Type.String(), Type.Object({ file: Type.String({ pattern: '^[A-Za-z0-9][A-Za-z0-9._-]*$' }), signature: Type.String() })),
});
export type ReleaseFolder = Static<typeof ReleaseFolder>;
