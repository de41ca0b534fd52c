// Computers for the tests, complete as the cloud sends them.
import type { Computer } from '@marn/contract';

export const computer = (id: string, fields: Partial<Computer> = {}): Computer => ({
  id,
  name: `PC ${id}`,
  status: 'offline',
  createdBy: 'p1',
  host: { de: '', en: '' },
  os: '',
  docker: false,
  version: '',
  cpu: 0,
  ram: '',
  lastSeen: null,
  ...fields,
});
