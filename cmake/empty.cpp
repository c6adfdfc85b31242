// Placeholder unit of a subsystem that has no units yet.
