// Updates of the desktop window: the banner, which starts the checks when first shown.
export { UpdateBanner } from './banner';
