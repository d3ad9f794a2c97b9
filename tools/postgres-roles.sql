-- The three roles of a team knowledge base on PostgreSQL, each with what it needs and no
-- more. Run it once, as an administrator, in the knowledge base's database, before the
-- owner first opens it:
--
--   psql -d vraagbak -v owner=vraagbak_eigenaar -v editor=vraagbak_redacteur \
--        -v reader=vraagbak_lezer -f tools/postgres-roles.sql
--
-- (the names shown are the defaults). Then give each role a password (\password in psql,
-- or ~/.pgpass on the users' computers), and open the knowledge base once as the owner:
--
--   helpqen --check --database postgresql://vraagbak_eigenaar@server/vraagbak
--
-- owner:  makes the tables and upgrades them when a new version of the program adds some;
--         open the knowledge base as the owner once after every upgrade of the program.
-- editor: reads and writes problems and applications, removes them, makes the web site.
-- reader: searches, checks, opens the overview and views problems; cannot save.
--
-- A person may have a log-on of their own that works as one of these:
--   CREATE ROLE anne LOGIN IN ROLE vraagbak_redacteur;
-- The owner's work must be done as the owner itself, so that the tables belong to it and
-- the default privileges below cover them. Running the script again changes nothing.

\set ON_ERROR_STOP on
\if :{?owner}
\else
\set owner vraagbak_eigenaar
\endif
\if :{?editor}
\else
\set editor vraagbak_redacteur
\endif
\if :{?reader}
\else
\set reader vraagbak_lezer
\endif

SELECT format('CREATE ROLE %I LOGIN', name)
  FROM unnest(ARRAY[:'owner', :'editor', :'reader']) AS name
 WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = name)
\gexec

SELECT format('GRANT CONNECT, TEMPORARY ON DATABASE %I TO %I, %I, %I',
              current_database(), :'owner', :'editor', :'reader')
\gexec

-- Only the owner makes objects; nobody else may (PUBLIC may not, since PostgreSQL 15).
REVOKE CREATE ON SCHEMA public FROM PUBLIC;
GRANT USAGE, CREATE ON SCHEMA public TO :"owner";
GRANT USAGE ON SCHEMA public TO :"editor", :"reader";

-- Tables and counters that already exist ...
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO :"editor";
GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO :"editor";
GRANT SELECT ON ALL TABLES IN SCHEMA public TO :"reader";
GRANT SELECT ON ALL SEQUENCES IN SCHEMA public TO :"reader";

-- ... and every one the owner makes later, this version or a later one.
ALTER DEFAULT PRIVILEGES FOR ROLE :"owner" IN SCHEMA public
    GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO :"editor";
ALTER DEFAULT PRIVILEGES FOR ROLE :"owner" IN SCHEMA public
    GRANT USAGE, SELECT, UPDATE ON SEQUENCES TO :"editor";
ALTER DEFAULT PRIVILEGES FOR ROLE :"owner" IN SCHEMA public
    GRANT SELECT ON TABLES TO :"reader";
ALTER DEFAULT PRIVILEGES FOR ROLE :"owner" IN SCHEMA public
    GRANT SELECT ON SEQUENCES TO :"reader";
