-- Tables of the booking service, as the desktop client uses them. Every statement can run
-- again on an existing database.

CREATE TABLE IF NOT EXISTS hotel (
  hotel_id           INT NOT NULL,
  country            VARCHAR(100) NOT NULL,
  city               VARCHAR(100) NOT NULL,
  address            VARCHAR(255) NOT NULL,
  postal_code        VARCHAR(10) NULL,
  phone              VARCHAR(45) NULL,
  email              VARCHAR(100) NULL,
  type               VARCHAR(64) NOT NULL,
  checkin_time       CHAR(5) NULL,
  checkout_time      CHAR(5) NULL,
  languages          VARCHAR(255) NULL,
  cash_only          TINYINT(1) NULL,
  currencies         VARCHAR(255) NULL,
  coordinates        VARCHAR(255) NULL,
  created            DATETIME NULL,
  last_login         DATETIME NULL,
  deleted            DATETIME NULL,
  title              VARCHAR(255) NULL,
  description        LONGTEXT NULL,
  company_details    LONGTEXT NULL,
  vat                TINYINT NULL,
  other_info         LONGTEXT NULL,
  review_link        LONGTEXT NULL,
  promo_discount     INT NULL,
  direct_discount    INT NULL,
  direct_link        LONGTEXT NULL,
  invoice_prefix     VARCHAR(10) NULL,
  invoice_text       LONGTEXT NULL,
  invoice_footer     LONGTEXT NULL,
  ch_user_id         VARCHAR(30) NULL,
  ch_user_pasw       VARCHAR(30) NULL,
  ch_vendor_id       VARCHAR(30) NULL,
  ch_vendor_password VARCHAR(30) NULL,
  ch_property_id     VARCHAR(30) NOT NULL,
  ch_cc_pasw         VARCHAR(30) NULL,
  ch_lastimport      DATETIME NULL,
  PRIMARY KEY (hotel_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS room (
  room_id     INT UNSIGNED NOT NULL AUTO_INCREMENT,
  hotel_id    INT NULL,
  title       VARCHAR(255) NULL,
  quantity    INT NULL,
  price_day   DOUBLE NULL,
  price_week  DOUBLE NULL,
  price_month DOUBLE NULL,
  guests      INT NULL,
  channel_id  VARCHAR(255) NULL,
  description TEXT NULL,
  PRIMARY KEY (room_id),
  KEY room_hotel (hotel_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The housekeeping state of a room ('clean', 'dirty' or 'inspected') with who set it and when; a
-- room without a row is clean. `checked_out` is the last check-out day already applied to the
-- room: a check-out turns the room dirty once, and a state set by hand counts the check-outs of
-- its day as seen. `changed_by` is empty where a check-out set the state.
CREATE TABLE IF NOT EXISTS room_housekeeping (
  room_id     INT UNSIGNED NOT NULL,
  hotel_id    INT NOT NULL,
  state       VARCHAR(16) NOT NULL,
  checked_out DATE NULL,
  changed_by  VARCHAR(255) NULL,
  changed_at  DATETIME NULL,
  PRIMARY KEY (room_id),
  KEY room_housekeeping_hotel (hotel_id),
  CONSTRAINT room_housekeeping_room_fk FOREIGN KEY (room_id) REFERENCES room (room_id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS orders (
  order_id          INT UNSIGNED NOT NULL AUTO_INCREMENT,
  user_id           INT UNSIGNED NULL,
  invoice           INT UNSIGNED NOT NULL,
  hotel_id          INT UNSIGNED NOT NULL,
  room_id           INT UNSIGNED NOT NULL,
  referral          VARCHAR(45) NULL,
  referral_order_id VARCHAR(100) NULL,
  checkin           DATE NOT NULL,
  checkout          DATE NOT NULL,
  name              VARCHAR(255) NULL,
  address           VARCHAR(255) NULL,
  email             VARCHAR(255) NULL,
  phone             VARCHAR(100) NULL,
  price             FLOAT NOT NULL,
  nights            SMALLINT NOT NULL,
  total             FLOAT NOT NULL,
  prepay            FLOAT NOT NULL,
  balance           FLOAT NULL,
  status            VARCHAR(25) NOT NULL,
  comment           LONGTEXT NULL,
  ch                VARCHAR(30) NULL,
  cc                VARCHAR(16) NULL,
  cd                VARCHAR(10) NULL,
  cv                VARCHAR(10) NULL,
  staff             VARCHAR(20) NULL,
  rating            INT NULL,
  created           DATETIME NULL,
  PRIMARY KEY (order_id),
  KEY orders_checkin (hotel_id, checkin, checkout),
  KEY orders_checkout (hotel_id, checkout, checkin),
  KEY orders_room (room_id, checkin),
  KEY orders_invoice (hotel_id, invoice),
  KEY orders_referral (hotel_id, referral_order_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- A new order's invoice number is the property's largest + 1, checked against the numbers its
-- property already holds: both look the property's numbers up by this index (not unique: other
-- clients number the same way, and stored numbers may repeat).
CREATE INDEX IF NOT EXISTS orders_invoice ON orders (hotel_id, invoice);

-- The booking import looks a property's channel bookings up by their order ids, and checks as
-- it stores one that no other order of the property holds its id (not unique: other clients
-- may have stored an id twice).
CREATE INDEX IF NOT EXISTS orders_referral ON orders (hotel_id, referral_order_id);

CREATE TABLE IF NOT EXISTS manager (
  manager_id INT UNSIGNED NOT NULL AUTO_INCREMENT,
  hotel_id   INT NOT NULL,
  owner      TINYINT(1) NOT NULL,
  email      VARCHAR(255) NOT NULL,
  password   VARCHAR(40) NOT NULL,
  created    DATETIME NOT NULL,
  created_ip VARCHAR(64) NOT NULL,
  last_login DATETIME NULL,
  last_ip    VARCHAR(64) NULL,
  deleted    DATETIME NULL,
  PRIMARY KEY (manager_id),
  KEY manager_login (email)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS hotel_smtp (
  hotel_id      INT NOT NULL,
  host          VARCHAR(255) NULL,
  username      VARCHAR(255) NULL,
  password      VARCHAR(255) NULL,
  port          INT NULL,
  signature     TEXT NULL,
  approval_text TEXT NULL,
  invoice_text  TEXT NULL,
  PRIMARY KEY (hotel_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Whether the property's own mail server may take its password without TLS (old servers only).
-- Added only when missing, at the end and with a default, so statements of other clients that
-- name their columns are unaffected. (Written so that MySQL, which has no ADD COLUMN IF NOT
-- EXISTS, runs it too.)
SET @velmor_add_column = IF((SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = DATABASE()
    AND table_name = 'hotel_smtp' AND column_name = 'allow_plain_login') > 0, 'DO 0',
  'ALTER TABLE hotel_smtp ADD COLUMN allow_plain_login TINYINT(1) NOT NULL DEFAULT 0');
PREPARE velmor_add_column FROM @velmor_add_column;
EXECUTE velmor_add_column;
DEALLOCATE PREPARE velmor_add_column;

CREATE TABLE IF NOT EXISTS additional_service (
  additional_service_id INT UNSIGNED NOT NULL AUTO_INCREMENT,
  hotel_id              INT NULL,
  title                 VARCHAR(255) NULL,
  price                 DOUBLE NULL,
  PRIMARY KEY (additional_service_id),
  KEY additional_service_hotel (hotel_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The extras of an order go with it when the order is deleted.
CREATE TABLE IF NOT EXISTS orders_service (
  id         INT UNSIGNED NOT NULL AUTO_INCREMENT,
  order_id   INT UNSIGNED NULL,
  service_id INT UNSIGNED NULL,
  price      DOUBLE NULL,
  comment    TEXT NULL,
  PRIMARY KEY (id),
  KEY orders_service_order (order_id),
  CONSTRAINT orders_service_order_fk FOREIGN KEY (order_id) REFERENCES orders (order_id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS errors (
  id        INT UNSIGNED NOT NULL AUTO_INCREMENT,
  hotel_id  INT NULL,
  ip        VARCHAR(64) NULL,
  user      VARCHAR(255) NULL,
  created   DATETIME NULL,
  exception LONGTEXT NULL,
  PRIMARY KEY (id),
  KEY errors_created (created)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- One row per insert of this client, written in the insert's own transaction: after a lost
-- connection the client looks its token up to tell whether the insert was stored. Rows older
-- than a day are removed by the client.
CREATE TABLE IF NOT EXISTS client_writes (
  token     CHAR(32) NOT NULL,
  row_id    BIGINT UNSIGNED NULL,
  row_count INT NULL,
  created   DATETIME NOT NULL,
  PRIMARY KEY (token),
  KEY client_writes_created (created)
) ENGINE=InnoDB DEFAULT CHARSET=ascii COLLATE=ascii_bin;

-- Calendars of booking sites for a room, five at most (places 1 to 5), with how their last
-- fetches went. They go with their room.
CREATE TABLE IF NOT EXISTS room_feed (
  feed_id       INT UNSIGNED NOT NULL AUTO_INCREMENT,
  hotel_id      INT NOT NULL,
  room_id       INT UNSIGNED NOT NULL,
  slot          TINYINT UNSIGNED NOT NULL,
  name          VARCHAR(100) NOT NULL,
  url           VARCHAR(2000) CHARACTER SET ascii COLLATE ascii_bin NOT NULL,
  last_success  DATETIME NULL,
  event_count   INT NULL,
  last_error    VARCHAR(1000) NULL,
  last_error_at DATETIME NULL,
  PRIMARY KEY (feed_id),
  UNIQUE KEY room_feed_place (room_id, slot),
  KEY room_feed_hotel (hotel_id),
  CONSTRAINT room_feed_slot CHECK (slot BETWEEN 1 AND 5),
  CONSTRAINT room_feed_room_fk FOREIGN KEY (room_id) REFERENCES room (room_id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The events of those calendars by their UID: the nights each holds (the check-out day is free),
-- the event's own text, and since when fetches miss it. They go with their calendar.
CREATE TABLE IF NOT EXISTS room_feed_event (
  feed_id       INT UNSIGNED NOT NULL,
  uid           VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL,
  hotel_id      INT NOT NULL,
  room_id       INT UNSIGNED NOT NULL,
  checkin       DATE NOT NULL,
  checkout      DATE NOT NULL,
  summary       VARCHAR(255) NULL,
  raw           MEDIUMTEXT NOT NULL,
  missing_since DATETIME NULL,
  PRIMARY KEY (feed_id, uid),
  KEY room_feed_event_nights (hotel_id, checkin, checkout),
  KEY room_feed_event_room (room_id, checkin),
  CONSTRAINT room_feed_event_feed_fk FOREIGN KEY (feed_id) REFERENCES room_feed (feed_id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- What was last published as a room's own calendar: a digest of its stays and place, so that
-- only the calendars that changed are uploaded again (an empty digest asks for an upload).
-- It goes with its room.
CREATE TABLE IF NOT EXISTS room_calendar (
  room_id      INT UNSIGNED NOT NULL,
  hotel_id     INT NOT NULL,
  content_hash VARCHAR(64) CHARACTER SET ascii COLLATE ascii_bin NOT NULL,
  published    DATETIME NOT NULL,
  PRIMARY KEY (room_id),
  KEY room_calendar_hotel (hotel_id),
  CONSTRAINT room_calendar_room_fk FOREIGN KEY (room_id) REFERENCES room (room_id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Channel bookings that the import set aside because their values cannot make an order (a stay
-- of 40,000 nights, a negative price, no order id), by the property and a digest of everything
-- the booking said: the next import passes them by without listing them again, unless the
-- channel manager changes them (a new digest). A row goes once the import window has moved past
-- the time it was last met.
CREATE TABLE IF NOT EXISTS channel_set_aside (
  hotel_id    INT UNSIGNED NOT NULL,
  fingerprint CHAR(40) NOT NULL,
  order_id    VARCHAR(100) NULL,
  reason      VARCHAR(255) NULL,
  met         DATETIME NOT NULL,
  PRIMARY KEY (hotel_id, fingerprint),
  KEY channel_set_aside_met (hotel_id, met)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Every change of an order and of its extras, one row per inserted, deleted or changed column,
-- written by the triggers below in the changing statement's own transaction (whichever client
-- or account makes it). `manager`, `ip` and `source` come from the session's @velmor_manager,
-- @velmor_ip and @velmor_source, which this client sets with its first statement after each
-- connect; other writers are named by their database account. Amounts are kept at whole cents;
-- card numbers only by their last four digits and security codes never.
CREATE TABLE IF NOT EXISTS order_history (
  id        BIGINT UNSIGNED NOT NULL AUTO_INCREMENT,
  hotel_id  INT UNSIGNED NULL,
  order_id  INT UNSIGNED NOT NULL,
  action    VARCHAR(10) NOT NULL,
  field     VARCHAR(64) NULL,
  old_value TEXT NULL,
  new_value TEXT NULL,
  manager   VARCHAR(255) NULL,
  ip        VARCHAR(64) NULL,
  source    VARCHAR(32) NULL,
  created   DATETIME NOT NULL,
  PRIMARY KEY (id),
  KEY order_history_order (order_id, id),
  KEY order_history_hotel (hotel_id, created)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- A card's security code is needed only until the booking is confirmed: the statement that
-- confirms an order clears it, whichever client or account sends it. Orders stored confirmed
-- already lose theirs at the next clearing run.
CREATE TRIGGER IF NOT EXISTS orders_code_cleared_on_confirm BEFORE UPDATE ON orders FOR EACH ROW
  SET NEW.cv = IF(BINARY OLD.status = 'New' AND BINARY NEW.status <> 'New' AND NEW.cv <> '', NULL, NEW.cv);

CREATE TRIGGER IF NOT EXISTS orders_history_insert AFTER INSERT ON orders FOR EACH ROW
  INSERT INTO order_history (hotel_id, order_id, action, field, old_value, new_value, manager, ip, source, created)
  VALUES (NEW.hotel_id, NEW.order_id, 'insert', NULL, NULL,
          CONCAT_WS(' ', NEW.invoice, NEW.checkin, NEW.checkout, NEW.name, CAST(NEW.total AS DECIMAL(14,2)), NEW.status),
          COALESCE(@velmor_manager, SUBSTRING_INDEX(USER(), '@', 1)), @velmor_ip, @velmor_source, NOW());

CREATE TRIGGER IF NOT EXISTS orders_history_delete AFTER DELETE ON orders FOR EACH ROW
  INSERT INTO order_history (hotel_id, order_id, action, field, old_value, new_value, manager, ip, source, created)
  VALUES (OLD.hotel_id, OLD.order_id, 'delete', NULL,
          CONCAT_WS(' ', OLD.invoice, OLD.checkin, OLD.checkout, OLD.name, CAST(OLD.total AS DECIMAL(14,2)), OLD.status),
          NULL, COALESCE(@velmor_manager, SUBSTRING_INDEX(USER(), '@', 1)), @velmor_ip, @velmor_source, NOW());

CREATE TRIGGER IF NOT EXISTS orders_history_update AFTER UPDATE ON orders FOR EACH ROW
  INSERT INTO order_history (hotel_id, order_id, action, field, old_value, new_value, manager, ip, source, created)
  SELECT NEW.hotel_id, NEW.order_id, 'update', c.field, c.old_value, c.new_value,
         COALESCE(@velmor_manager, SUBSTRING_INDEX(USER(), '@', 1)), @velmor_ip, @velmor_source, NOW()
  FROM (
    SELECT 'user_id' AS field, CAST(OLD.user_id AS CHAR CHARACTER SET utf8mb4) COLLATE utf8mb4_unicode_ci AS old_value,
           CAST(NEW.user_id AS CHAR CHARACTER SET utf8mb4) COLLATE utf8mb4_unicode_ci AS new_value,
           OLD.user_id <=> NEW.user_id AS same
    UNION ALL SELECT 'invoice', OLD.invoice, NEW.invoice, OLD.invoice <=> NEW.invoice
    UNION ALL SELECT 'hotel_id', OLD.hotel_id, NEW.hotel_id, OLD.hotel_id <=> NEW.hotel_id
    UNION ALL SELECT 'room_id', OLD.room_id, NEW.room_id, OLD.room_id <=> NEW.room_id
    UNION ALL SELECT 'referral', OLD.referral, NEW.referral, BINARY OLD.referral <=> BINARY NEW.referral
    UNION ALL SELECT 'referral_order_id', OLD.referral_order_id, NEW.referral_order_id,
                     BINARY OLD.referral_order_id <=> BINARY NEW.referral_order_id
    UNION ALL SELECT 'checkin', OLD.checkin, NEW.checkin, OLD.checkin <=> NEW.checkin
    UNION ALL SELECT 'checkout', OLD.checkout, NEW.checkout, OLD.checkout <=> NEW.checkout
    UNION ALL SELECT 'name', OLD.name, NEW.name, BINARY OLD.name <=> BINARY NEW.name
    UNION ALL SELECT 'address', OLD.address, NEW.address, BINARY OLD.address <=> BINARY NEW.address
    UNION ALL SELECT 'email', OLD.email, NEW.email, BINARY OLD.email <=> BINARY NEW.email
    UNION ALL SELECT 'phone', OLD.phone, NEW.phone, BINARY OLD.phone <=> BINARY NEW.phone
    UNION ALL SELECT 'price', CAST(OLD.price AS DECIMAL(14,2)), CAST(NEW.price AS DECIMAL(14,2)),
                     CAST(OLD.price AS DECIMAL(14,2)) <=> CAST(NEW.price AS DECIMAL(14,2))
    UNION ALL SELECT 'nights', OLD.nights, NEW.nights, OLD.nights <=> NEW.nights
    UNION ALL SELECT 'total', CAST(OLD.total AS DECIMAL(14,2)), CAST(NEW.total AS DECIMAL(14,2)),
                     CAST(OLD.total AS DECIMAL(14,2)) <=> CAST(NEW.total AS DECIMAL(14,2))
    UNION ALL SELECT 'prepay', CAST(OLD.prepay AS DECIMAL(14,2)), CAST(NEW.prepay AS DECIMAL(14,2)),
                     CAST(OLD.prepay AS DECIMAL(14,2)) <=> CAST(NEW.prepay AS DECIMAL(14,2))
    UNION ALL SELECT 'balance', CAST(OLD.balance AS DECIMAL(14,2)), CAST(NEW.balance AS DECIMAL(14,2)),
                     CAST(OLD.balance AS DECIMAL(14,2)) <=> CAST(NEW.balance AS DECIMAL(14,2))
    UNION ALL SELECT 'status', OLD.status, NEW.status, BINARY OLD.status <=> BINARY NEW.status
    UNION ALL SELECT 'comment', OLD.comment, NEW.comment, BINARY OLD.comment <=> BINARY NEW.comment
    UNION ALL SELECT 'ch', OLD.ch, NEW.ch, BINARY OLD.ch <=> BINARY NEW.ch
    UNION ALL SELECT 'cc', IF(OLD.cc IS NULL, NULL, CONCAT('**** ', RIGHT(OLD.cc, 4))),
                     IF(NEW.cc IS NULL, NULL, CONCAT('**** ', RIGHT(NEW.cc, 4))), BINARY OLD.cc <=> BINARY NEW.cc
    UNION ALL SELECT 'cd', OLD.cd, NEW.cd, BINARY OLD.cd <=> BINARY NEW.cd
    UNION ALL SELECT 'cv', IF(OLD.cv IS NULL, NULL, '***'), IF(NEW.cv IS NULL, NULL, '***'),
                     BINARY OLD.cv <=> BINARY NEW.cv
    UNION ALL SELECT 'staff', OLD.staff, NEW.staff, BINARY OLD.staff <=> BINARY NEW.staff
    UNION ALL SELECT 'rating', OLD.rating, NEW.rating, OLD.rating <=> NEW.rating
  ) AS c
  WHERE NOT c.same;

CREATE TRIGGER IF NOT EXISTS orders_service_history_insert AFTER INSERT ON orders_service FOR EACH ROW
  INSERT INTO order_history (hotel_id, order_id, action, field, old_value, new_value, manager, ip, source, created)
  SELECT o.hotel_id, o.order_id, 'insert', CONCAT('extra ', NEW.id), NULL,
         CONCAT_WS(' ', (SELECT s.title FROM additional_service s WHERE s.additional_service_id = NEW.service_id),
                   CAST(NEW.price AS DECIMAL(14,2)), NEW.comment),
         COALESCE(@velmor_manager, SUBSTRING_INDEX(USER(), '@', 1)), @velmor_ip, @velmor_source, NOW()
  FROM orders o WHERE o.order_id = NEW.order_id;

CREATE TRIGGER IF NOT EXISTS orders_service_history_delete AFTER DELETE ON orders_service FOR EACH ROW
  INSERT INTO order_history (hotel_id, order_id, action, field, old_value, new_value, manager, ip, source, created)
  SELECT o.hotel_id, o.order_id, 'delete', CONCAT('extra ', OLD.id),
         CONCAT_WS(' ', (SELECT s.title FROM additional_service s WHERE s.additional_service_id = OLD.service_id),
                   CAST(OLD.price AS DECIMAL(14,2)), OLD.comment), NULL,
         COALESCE(@velmor_manager, SUBSTRING_INDEX(USER(), '@', 1)), @velmor_ip, @velmor_source, NOW()
  FROM orders o WHERE o.order_id = OLD.order_id;

CREATE TRIGGER IF NOT EXISTS orders_service_history_update AFTER UPDATE ON orders_service FOR EACH ROW
  INSERT INTO order_history (hotel_id, order_id, action, field, old_value, new_value, manager, ip, source, created)
  SELECT o.hotel_id, o.order_id, 'update', CONCAT('extra ', NEW.id, ' ', c.field), c.old_value, c.new_value,
         COALESCE(@velmor_manager, SUBSTRING_INDEX(USER(), '@', 1)), @velmor_ip, @velmor_source, NOW()
  FROM orders o
  JOIN (
    SELECT 'service' AS field, CAST(OLD.service_id AS CHAR CHARACTER SET utf8mb4) COLLATE utf8mb4_unicode_ci AS old_value,
           CAST(NEW.service_id AS CHAR CHARACTER SET utf8mb4) COLLATE utf8mb4_unicode_ci AS new_value,
           OLD.service_id <=> NEW.service_id AS same
    UNION ALL SELECT 'price', CAST(OLD.price AS DECIMAL(14,2)), CAST(NEW.price AS DECIMAL(14,2)),
                     CAST(OLD.price AS DECIMAL(14,2)) <=> CAST(NEW.price AS DECIMAL(14,2))
    UNION ALL SELECT 'comment', OLD.comment, NEW.comment, BINARY OLD.comment <=> BINARY NEW.comment
    UNION ALL SELECT 'order', OLD.order_id, NEW.order_id, OLD.order_id <=> NEW.order_id
  ) AS c ON NOT c.same
  WHERE o.order_id = NEW.order_id
