import { asMember, isAdmin, type Member } from "../auth/member.ts";
import type { Cloud } from "../cloud.ts";
import { sha256 } from "../crypto.ts";
import { getBot } from "../data/bots.ts";
import { getComputer, type Computer } from "../data/computers.ts";
import type { Db } from "../db.ts";
import { forbidden, notFound } from "../http/errors.ts";
import { noContent, ok } from "../http/request.ts";
import type { Router } from "../http/router.ts";
import { text } from "../http/validate.ts";
import { announceComputer } from "../runner/hub.ts";
import { newComputerId, newRunnerKey, runnerCommands } from "../runner/keys.ts";

const NAME = { min: 1, max: 40, trim: true };

export function computerRoutes(router: Router, cloud: Cloud): void {
  const { db } = cloud;

  router.add(
    "POST",
    "/api/computers",
    asMember(cloud, async (req, member) => {
      const body = await req.json();
      const name = text(body, "name", NAME);
      const id = newComputerId();
      const key = newRunnerKey();
      db.prepare(
        "INSERT INTO computers (id, workspace_id, name, created_by, key_hash, created_at) VALUES (?, ?, ?, ?, ?, ?)",
      ).run(id, member.workspaceId, name, member.person.id, sha256(key), cloud.clock.now());
      const computer = announceComputer(cloud, id);
      return ok({ computer, token: key, commands: runnerCommands(req.origin, id, key) });
    }),
  );

  router.add(
    "POST",
    "/api/computers/:id/token",
    asMember(cloud, (req, member) => {
      const computer = managedComputer(db, member, req.params.id);
      const key = newRunnerKey();
      // The old key stops working at once: its runner is refused on its next call.
      db.prepare("UPDATE computers SET key_hash = ? WHERE id = ?").run(sha256(key), computer.id);
      return ok({ token: key, commands: runnerCommands(req.origin, computer.id, key) });
    }),
  );

  router.add(
    "PATCH",
    "/api/computers/:id",
    asMember(cloud, async (req, member) => {
      const body = await req.json();
      const computer = managedComputer(db, member, req.params.id);
      db.prepare("UPDATE computers SET name = ? WHERE id = ?").run(text(body, "name", NAME), computer.id);
      return ok({ computer: announceComputer(cloud, computer.id) });
    }),
  );

  router.add(
    "DELETE",
    "/api/computers/:id",
    asMember(cloud, (req, member) => {
      const computer = managedComputer(db, member, req.params.id);
      const botIds = db.prepare("SELECT id FROM bots WHERE computer_id = ?").pluck().all(computer.id) as string[];
      db.prepare("DELETE FROM computers WHERE id = ?").run(computer.id);
      cloud.publish(member.workspaceId, { type: "computer.deleted", id: computer.id });
      // Its bots lost it with it.
      for (const botId of botIds) {
        cloud.publish(member.workspaceId, { type: "bot.updated", bot: getBot(db, member.workspaceId, botId) });
      }
      return noContent();
    }),
  );
}


/** A computer of this workspace that the person may manage: its creator or an admin. */
function managedComputer(db: Db, member: Member, computerId: string): Computer {
  const computer = getComputer(db, computerId);
  if (!computer || computer.workspaceId !== member.workspaceId) throw notFound("computer");
  if (computer.createdBy !== member.person.id && !isAdmin(member)) {
    throw forbidden("Only the computer's creator or an admin can manage it.");
  }
  return computer;
}
