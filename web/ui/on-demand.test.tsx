import { cleanup, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { onDemand, onDemandView } from './on-demand';

afterEach(cleanup);

describe('parts loaded on demand', () => {
  it('share one load, and a load that failed is tried again on the next use', async () => {
    const importer = vi.fn<() => Promise<string>>().mockRejectedValueOnce(new Error('offline')).mockResolvedValue('part');
    const part = onDemand(importer);
    await expect(part.load()).rejects.toThrow('offline');
    await expect(Promise.all([part.load(), part.load()])).resolves.toEqual(['part', 'part']);
    await part.load();
    expect(importer).toHaveBeenCalledTimes(2);
  });

  it('a view whose load failed draws nothing, and draws once it is shown again and loads', async () => {
    const Loaded = ({ name }: { name: string }) => <p>{`Hallo ${name}`}</p>;
    const importer = vi.fn<() => Promise<typeof Loaded>>().mockRejectedValueOnce(new Error('offline')).mockResolvedValue(Loaded);
    const View = onDemandView(importer);
    render(<View name="Ada" />);
    await waitFor(() => expect(importer).toHaveBeenCalledTimes(1));
    expect(screen.queryByText('Hallo Ada')).toBeNull();
    cleanup();
    render(<View name="Ada" />);
    await screen.findByText('Hallo Ada');
    expect(importer).toHaveBeenCalledTimes(2);
  });
});
